// Word-processor control services for tests and hosts without windows: message boxes recorded,
// the template dialog answered from a script (and the folders it was opened on recorded), files
// looked up in the real file system ("\" read as "/" outside Windows), and no ADO: connecting
// fails with a description as ADO's would.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "controls/wrdgate/wrd_services.h"

class RecordingWrdServices : public WrdServices {
public:
    std::vector<std::string> boxes;
    std::vector<std::string> dialog_folders;
    std::deque<std::string> dialog_answers; // "" cancels; no answer left cancels too

    void message_box(const std::string &text) override { boxes.push_back(text); }
    bool is_file(const std::string &path) override;
    std::string choose_template(const std::string &folder) override;
    std::unique_ptr<WrdAdoConnection> ado_connect(const std::string &connection_string) override;
};
