/*
 * Turns paths into the list of files to pack, stopping at the first path that fails. A plain file
 * goes straight to the list; a folder is walked, its entries sifted by skipReason, sorted, and
 * then named relative to it. An entry that cannot be packed is only noted, while an error of the
 * walk itself ends the collection. Names are compared once the list is complete, so clashes
 * between separate paths are found too.
 */
#include "archive/writer/input_files.h"

#include <algorithm>
#include <filesystem>

#include "archive/block_header.h"
#include "archive/names.h"

namespace rarwriter {
namespace fs = std::filesystem;

namespace {

std::string memberName(const fs::path& relative) {
    std::string name = relative.generic_string();
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

bool addFile(const fs::path& path, const std::string& name, std::vector<InputFile>& files, std::string& error) {
    // The limit counts bytes, so a name in a multi-byte encoding reaches it with fewer characters.
    if (name.size() > rarextract::kMaxNameBytes) {
        error = "name too long for the archive format (" + std::to_string(name.size()) + " bytes, at most " +
                std::to_string(rarextract::kMaxNameBytes) + "): " + name;
        return false;
    }
    files.push_back({path.string(), name});
    return true;
}

const char* otherKind(fs::file_type t) {
    switch (t) {
        case fs::file_type::fifo: return "a FIFO";
        case fs::file_type::socket: return "a socket";
        case fs::file_type::block: return "a block device";
        case fs::file_type::character: return "a character device";
        default: return "of an unknown kind";
    }
}

bool inside(const fs::path& path, const fs::path& folder) {
    // Compares whole components: /data/ab is not inside /data/a, though the string begins alike.
    // The folder itself does not count as inside, as the path must have a component left over.
    // Both paths must be canonical, or a ".." would pass as an ordinary component.
    auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return f == folder.end() && p != path.end();
}

// Why the entry at `p` is not packed, or empty when it is a file to pack. `root` is the
// packed folder, canonical.
std::string skipReason(const fs::path& p, const fs::path& root) {
    std::error_code ec;
    // Looks at the entry itself; the status call further down follows a link to its target.
    fs::file_status own = fs::symlink_status(p, ec);
    if (ec) return "cannot be read: " + ec.message();
    if (fs::is_regular_file(own)) return "";
    if (!fs::is_symlink(own)) return std::string("not a regular file (") + otherKind(own.type()) + ")";
    fs::file_status target = fs::status(p, ec);
    if (ec || !fs::exists(target)) return "a broken link";
    if (fs::is_directory(target)) return "a link to a folder (links to folders are not followed)";
    if (!fs::is_regular_file(target)) return std::string("a link to something not a file (") + otherKind(target.type()) + ")";
    // Resolves every link on the way, so a chain of links is judged by where it ends.
    fs::path real = fs::canonical(p, ec);
    if (ec) return "a link that cannot be resolved: " + ec.message();
    if (!inside(real, root)) return "a link to " + real.string() + ", outside " + root.string();
    return "";
}

bool addFolder(const fs::path& root, std::vector<InputFile>& files, std::string& error, SkippedEntries* skipped) {
    std::error_code ec;
    const fs::path real = fs::canonical(root, ec);
    std::vector<fs::path> found;
    // Entries already in the list, from folders packed earlier, stay in place when the new ones
    // are sorted.
    const std::size_t skippedBefore = skipped ? skipped->size() : 0;
    fs::recursive_directory_iterator it(root, ec), end;
    fs::path opening = root;  // the folder the next step reads
    // A failed step reports through ec and ends the loop; the check after the loop tells that from
    // a finished walk.
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        // Kept apart from ec, so that a failed type query does not end the walk. Such an entry
        // counts as no folder and goes on to skipReason, which asks again.
        std::error_code typeError;
        if (it->is_directory(typeError) && !it->is_symlink(typeError)) {
            // The next step descends into this folder, so an error there belongs to it; after any
            // other entry the step goes on reading the parent.
            opening = p;
            continue;
        }
        opening = p.parent_path();
        if (std::string why = skipReason(p, real); why.empty()) found.push_back(p);
        else if (skipped) skipped->push_back(p.string() + ": " + why);
    }
    if (ec) {
        error = "cannot read " + opening.string() + ": " + ec.message();
        return false;
    }
    // Directory iteration has no specified order; sorting gives the same member order each time.
    std::sort(found.begin(), found.end());
    if (skipped) std::sort(skipped->begin() + static_cast<std::ptrdiff_t>(skippedBefore), skipped->end());
    for (const fs::path& p : found)
        if (!addFile(p, memberName(p.lexically_relative(root)), files, error)) return false;
    return true;
}

}  // namespace

bool collectInputs(const std::vector<std::string>& paths, std::vector<InputFile>& files, std::string& error,
                   SkippedEntries* skipped) {
    for (const std::string& p : paths) {
        std::error_code ec;
        fs::file_status st = fs::status(p, ec);
        if (ec || !fs::exists(st)) {
            error = "cannot read " + p + ": " + (ec ? ec.message() : "no such file or folder");
            return false;
        }
        if (fs::is_directory(st)) {
            if (!addFolder(p, files, error, skipped)) return false;
        } else if (fs::is_regular_file(st)) {
            if (!addFile(p, memberName(fs::path(p).filename()), files, error)) return false;
        } else {
            error = p + " is neither a file nor a folder";
            return false;
        }
    }
    std::vector<std::string> names;
    for (const InputFile& f : files) names.push_back(f.name);
    // The pairs are indexes into names, which runs parallel to files.
    for (auto [a, b] : rarextract::indistinctNames(names)) {
        if (!error.empty()) error += "\n";
        error += files[a].path + " and " + files[b].path + " would be one member to the player (" + files[a].name +
                 ", " + files[b].name + ": names match without regard to case, and \\ / _ alike); rename one";
    }
    // The error string must come in empty: text left in it by the caller would turn success into
    // failure here.
    return error.empty();
}

}  // namespace rarwriter
