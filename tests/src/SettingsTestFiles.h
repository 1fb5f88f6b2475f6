#pragma once

// A private folder per test for the settings and session files, and the files' expected text
// written out by hand.

#include <gtest/gtest.h>

#include "FileText.h"
#include "TempFolder.h"

#include <filesystem>
#include <string>

class SettingsFolder : public ::testing::Test
{
protected:
    // The settings code takes its folder with a trailing slash, as the per-user folder has one.
    std::string Folder() const { return m_temp.Path() + "/"; }

    void WriteFile(const std::string& relativePath, const std::string& content) const
    {
        m_temp.Write(relativePath, content);
    }

    std::string ReadFile(const std::string& relativePath) const { return ReadTextFile(m_temp.File(relativePath)); }

    bool Exists(const std::string& relativePath) const { return std::filesystem::exists(m_temp.File(relativePath)); }

private:
    CTempFolder m_temp;
};

inline std::string Repeated(const std::string& item, int count)
{
    std::string list;
    for (int i = 0; i < count; ++i)
        list += (i ? "," : "") + item;
    return list;
}

// An empty cell and an empty slot as the files hold them: compact, keys in byte order.
inline const std::string kEmptySourceText =
    R"({"CustomAudioSourceName":"","CustomSourceName":"","ShowAudioMeter":false,"ShowSourceName":false,)"
    R"("ShowTallyIndicator":false,"SourceName":""})";

inline const std::string kEmptyVevizerorText =
    R"({"AudioSource":"","Layout":0,"Name":"","NdiMode":1,"NdiOutput":false,"RecordingDirectory":"",)"
    R"("ShowAnalytics":false,"Sources":[)" +
    Repeated(kEmptySourceText, 16) + R"(],"SynchronizedRecording":false,"VevizerorResolution":13})";

inline const std::string kDefaultSettingsText =
    R"({"AudioPlaybackDevice":"","Display":-1,"FullCrashDumps":false,"FullScreen":true,"RenderDevice":0,)"
    R"("RestartSchedule":"","Vevizerors":[)" +
    Repeated(kEmptyVevizerorText, 6) + R"(],"Window":{"Bottom":720,"Left":0,"Right":1280,"Top":0}})";
