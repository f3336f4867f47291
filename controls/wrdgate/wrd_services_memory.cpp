// Recording services of the word-processor control.
#include "controls/wrdgate/wrd_services_memory.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

// Answers the control's requests without any window, from a script the test fills beforehand and
// the real file system.
bool RecordingWrdServices::is_file(const std::string &path)
{
    std::string file = path;
#ifndef _WIN32
    std::replace(file.begin(), file.end(), '\\', '/');
#endif
    // With an error code given, a missing or unreadable path yields false instead of an exception.
    std::error_code ec;
    return !file.empty() && std::filesystem::is_regular_file(file, ec);
}

std::string RecordingWrdServices::choose_template(const std::string &folder)
{
    // Recorded before the answer is chosen, so cancelled dialogs count too.
    dialog_folders.push_back(folder);
    if (dialog_answers.empty())
        return {};
    std::string answer = dialog_answers.front();
    dialog_answers.pop_front();
    return answer;
}

std::unique_ptr<WrdAdoConnection> RecordingWrdServices::ado_connect(const std::string &)
{
    throw WrdAdoError("Class not registered");
}
