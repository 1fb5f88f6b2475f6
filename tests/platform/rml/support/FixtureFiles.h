/*
 * Reads a whole file from the test data folder in binary, so line endings stay unchanged; a
 * missing file gives an empty string.
 */
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace rmltest
{

// A file of tests/platform/rml/data.
inline std::string ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(RML_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace rmltest
