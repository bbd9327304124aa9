#include "script/script_load.h"

#include <cstdio>
#include <filesystem>

#include "platform/lua4/lua4.h"
#include "platform/lua4/script_errors.h"
#include "resources/data/data_access.h"
#include "script/call_sites.h"
#include "script/layers.h"
#include "script/show_state.h"

namespace {

constexpr const char* kScriptFile = "data/script.lua";
constexpr const char* kScriptMember = "script.lua";

std::string workingFolder() {
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    return ec ? std::string(".") : here.string();
}

// The archive's reason for a member it would not give, in a viewer's words.
std::string archiveProblem(rarextract::ExtractReason reason) {
    using rarextract::ExtractReason;
    const std::string archive = DataSource::kArchiveFile;
    std::error_code ec;
    if (!std::filesystem::exists(archive, ec)) return archive + " not found in " + workingFolder();
    switch (reason) {
        case ExtractReason::CannotOpen: return archive + " cannot be opened in " + workingFolder();
        case ExtractReason::MemberMissing: return archive + " holds no " + kScriptMember;
        case ExtractReason::NotAnArchive:
        case ExtractReason::UnknownFormat:
        case ExtractReason::OldFormat: return archive + " is not an archive the player reads";
        case ExtractReason::NoPassword:
        case ExtractReason::WrongPassword:
        case ExtractReason::CrcMismatch:
        case ExtractReason::DataCutShort:
        case ExtractReason::Overrun:
        case ExtractReason::ImplausibleSize:
        case ExtractReason::DamagedHeader:
        case ExtractReason::SubBlock:
            return archive + ": wrong password or damaged: " + kScriptMember;
        default: return archive + ": " + rarextract::reasonText(reason) + ": " + kScriptMember;
    }
}

std::string developmentProblem() {
    std::error_code ec;
    const auto status = std::filesystem::status(kScriptFile, ec);
    if (!std::filesystem::exists(status)) return std::string(kScriptFile) + " not found in " + workingFolder();
    if (!std::filesystem::is_regular_file(status)) return std::string(kScriptFile) + " is not a file";
    if (std::FILE* f = std::fopen(kScriptFile, "rb")) {
        std::fclose(f);
        return "";
    }
    return std::string(kScriptFile) + " cannot be read";
}

// Standard error and the load's error record (the overlay shows it) say why.
void reportUnreadable(const std::string& problem, std::string* unreadable) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", problem.c_str());
    lua4::recordScriptError(nullptr, problem.c_str(), nullptr, 0);
    if (unreadable) *unreadable = problem;
}

// The script through the show's data source; when it cannot be read, standard error says why
// (from an archive after the player's own "Failed to unpack" line).
int runScript(lua_State* L, DataSource& data, std::string* unreadable) {
    DataSource::DataBuffer buffer;
    if (!data.readAll(kScriptMember, buffer)) {
        if (data.folder()) {
            const std::string problem = developmentProblem();
            reportUnreadable(problem.empty() ? std::string(kScriptFile) + " cannot be read" : problem, unreadable);
        } else {
            data.printUnpackFailed(kScriptMember);
            reportUnreadable(archiveProblem(data.lastExtractReason()), unreadable);
        }
        return -1;
    }
    // Errors name the file as the player gives it: data/script.lua in the folder. The buffer
    // is freed when it goes out of scope, whatever the run's outcome (a script error unwinds
    // through here only inside lua_dobuffer, which catches it).
    return lua_dobuffer(L, buffer.chars(), buffer.size(), data.folder() ? kScriptFile : kScriptMember);
}

}  // namespace

bool loadShowScript(lua_State* L, std::string* unreadable) {
    if (unreadable) unreadable->clear();
    if (!L) return false;
    Show& show = showOf(L);
    destroyAllLayers(show);
    if (show.sites) show.sites->clear();
    if (runScript(L, show.data, unreadable) != 0) return false;
    prepareAllLayers(show);
    return true;
}

std::string scriptReadProblem(DataSource& data) {
    if (data.folder()) return developmentProblem();
    DataSource::DataBuffer buffer;
    return data.readAll(kScriptMember, buffer) ? "" : archiveProblem(data.lastExtractReason());
}
