/*
 * Converts a Variant's held value into a requested C++ type on demand. Each Read method switches
 * on GetType and copies or converts the held alternative of value_ into the out parameter, then
 * returns true. When no conversion applies it returns false and leaves the out parameter
 * untouched. Dictionary keeps its entries in insertion order and finds keys by a linear scan, so
 * operator[] appends a default Variant for a missing key and erase removes at most one entry.
 */
#include "Rml/Variant.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace Rml
{

bool Variant::ReadBool(bool& value) const
{
    switch (GetType())
    {
    case BOOL:
        value = std::get<bool>(value_);
        return true;
    case INT:
        // Any nonzero int reads as true: 5 gives true and 0 gives false.
        value = std::get<int>(value_) != 0;
        return true;
    case FLOAT:
        value = std::get<float>(value_) != 0.0f;
        return true;
    case STRING:
    {
        const String& text = std::get<String>(value_);
        // Only these four exact spellings convert; "True", " true" or "yes" make the read fail.
        if (text == "true" || text == "1")
            value = true;
        else if (text == "false" || text == "0")
            value = false;
        else
            return false;
        return true;
    }
    default:
        return false;
    }
}

bool Variant::ReadNumber(double& value) const
{
    switch (GetType())
    {
    case BOOL:
        value = std::get<bool>(value_) ? 1 : 0;
        return true;
    case INT:
        value = std::get<int>(value_);
        return true;
    case FLOAT:
        value = std::get<float>(value_);
        return true;
    case STRING:
    {
        const String& text = std::get<String>(value_);
        char* end = nullptr;
        // Cleared first so that an ERANGE seen below can only come from this strtod call.
        errno = 0;
        double parsed = std::strtod(text.c_str(), &end);
        // A string with no leading number leaves end at its start, and an out-of-range magnitude
        // sets ERANGE. Trailing text after the number is accepted, so "12px" reads as 12.
        if (end == text.c_str() || errno == ERANGE)
            return false;
        // Integers beyond int's range would overflow the conversion to int.
        if (parsed > 2147483647.0 || parsed < -2147483648.0)
            return false;
        // A value inside the int range keeps its fraction: "2.5" gives 2.5.
        value = parsed;
        return true;
    }
    default:
        return false;
    }
}

bool Variant::ReadString(String& value) const
{
    char buffer[32];
    switch (GetType())
    {
    case BOOL:
        // Booleans become "1" or "0", the same spellings ReadBool accepts back.
        value = std::get<bool>(value_) ? "1" : "0";
        return true;
    case INT:
        value = std::to_string(std::get<int>(value_));
        return true;
    case FLOAT:
        // %g keeps up to six significant digits, so 0.1f gives "0.1" and 1234567.0f gives
        // "1.23457e+06".
        std::snprintf(buffer, sizeof buffer, "%g", std::get<float>(value_));
        value = buffer;
        return true;
    case STRING:
        value = std::get<String>(value_);
        return true;
    default:
        return false;
    }
}

bool Variant::ReadPointer(void*& value) const
{
    // Only a VOIDPTR variant yields a pointer; no other type converts to one.
    if (GetType() != VOIDPTR)
        return false;
    value = std::get<void*>(value_);
    return true;
}

Dictionary::Dictionary(std::initializer_list<value_type> items) : items_(items) {}

// Returns the existing entry for key, or appends a default-constructed Variant at the end so that
// new keys keep insertion order.
Variant& Dictionary::operator[](const String& key)
{
    auto it = find(key);
    if (it != end())
        return it->second;
    items_.emplace_back(key, Variant());
    return items_.back().second;
}

// Scans from the front, so when the initializer-list constructor brought in duplicate keys the
// first match wins.
Dictionary::iterator Dictionary::find(const String& key)
{
    for (auto it = items_.begin(); it != items_.end(); ++it)
        if (it->first == key)
            return it;
    return items_.end();
}

Dictionary::const_iterator Dictionary::find(const String& key) const
{
    for (auto it = items_.begin(); it != items_.end(); ++it)
        if (it->first == key)
            return it;
    return items_.end();
}

// Removes only the first entry with this key and returns how many were removed, 0 or 1.
size_t Dictionary::erase(const String& key)
{
    auto it = find(key);
    if (it == end())
        return 0;
    items_.erase(it);
    return 1;
}

}  // namespace Rml
