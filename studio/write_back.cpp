/*
 * Turns the edits held in a show model back into script text, and can put that text on disk.
 * Planning compares each key and interval with the call that made it and collects byte splices per
 * file; offsets refer to the text as the show read it, so they are applied in one sorted pass at
 * the end. Anything that cannot be expressed becomes a refusal, and a single refusal discards the
 * whole plan. Saving runs the plan, checks that the files on disk still equal the text read, and
 * then replaces them one by one.
 */
#include "studio/write_back.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>


#include "anim/tracks.h"
#include "script/call_sites.h"
#include "script/layers.h"
#include "script/show_state.h"
#include "studio/site_text.h"

namespace studio {

namespace {

using showsites::Origin;
using showsites::ShowSites;
using showsites::Site;

// One change of a file's bytes: [begin, end) becomes `text`. Insertions have begin == end;
// `order` keeps several insertions at one place in the order they were planned.
struct Splice {
    std::size_t begin, end;
    std::string text;
    std::size_t order;
};

// Gathers splices and refusals while the model is walked; nothing is applied here. Offsets stay
// valid however many edits are planned because the source text is not touched until planWriteBack
// joins the pieces.
struct Planner {
    const ShowModel& model;
    const ShowSites& sites;
    // The key is the index into sites.files(), not the path, so one path can appear under two
    // indexes; planWriteBack looks for that before it joins the splices.
    std::map<std::uint32_t, std::vector<Splice>> splices;  // by file
    std::vector<std::string> refusals;
    std::size_t order = 0;

    void splice(std::uint32_t file, std::size_t begin, std::size_t end, std::string text) {
        splices[file].push_back({begin, end, std::move(text), order++});
    }

    // Gives a refusal its place as path, line number and the source line itself, such as
    // "a.lua:12: k(1, cam, 0)".
    std::string where(const Site& site) const {
        return sites.files()[site.file].path + ":" + std::to_string(site.call.line) + ": " +
               std::string(lineAt(sites.files()[site.file].text, site.call.begin));
    }

    // Rewrites argument `arg` of the site when the show's value differs from its number.
    void number(const Site& site, std::size_t arg, float now, const std::string& what) {
        // The comparison is between floats, not spellings: "2.50" stays as typed while the value
        // is 2.5, and becomes "3" when the value is 3. Text that literalValue cannot read counts
        // as different and is rewritten.
        const std::string& text = sites.files()[site.file].text;
        if (arg >= site.call.args.size()) return;
        const lua4::ArgSite& a = site.call.args[arg];
        if (!a.literal) return;  // the editor never changes a computed argument
        const auto was = literalValue(spanText(text, a.begin, a.end));
        if (was && *was == now) return;  // -0 and 0 are one number to a script
        const std::string written = shortestNumber(now);
        // An empty string from shortestNumber means NaN or infinity. Splicing it in would delete
        // the argument and leave a broken call, so the edit is refused instead.
        if (written.empty()) {
            refusals.push_back(what + " is not a finite number (" + where(site) + ")");
            return;
        }
        splice(site.file, a.begin, a.end, written);
    }

    // `key` holds the time first and the components after it, while the call holds time, layer,
    // components. Component c is therefore key[1 + c] but argument 2 + c; argument 1, the layer,
    // is left alone. With a call (2, cam, 7), key[1] is compared with the 7.
    void keyCall(const Site& site, const float* key, std::size_t components) {
        // Without a file path there is nowhere to write, and without a function name the argument
        // positions above mean nothing.
        if (site.call.function.empty() || sites.files()[site.file].path.empty()) return;
        number(site, 0, key[0], "a key's time");
        for (std::size_t c = 0; c < components; ++c) number(site, 2 + c, key[1 + c], "a key's value");
    }

    // The call's text goes, with the spaces and `;` after it on its line; so does its line
    // when nothing else is left on it.
    void removeCall(const Site& site) {
        const std::string& text = sites.files()[site.file].text;
        // Cutting a call out of an expression would leave the rest of that expression without its
        // value, so only a call standing as its own statement is removed.
        if (!site.call.statement) {
            refusals.push_back("a deleted key's call is part of an expression (" + where(site) + ")");
            return;
        }
        std::size_t end = site.call.end;
        auto skipBlanks = [&] {
            while (end < text.size() && (text[end] == ' ' || text[end] == '\t')) ++end;
        };
        skipBlanks();
        // Blanks are skipped on both sides of the semicolon: in "k(1, a, 2) ; k(2, a, 3)" removing
        // the first call leaves exactly "k(2, a, 3)".
        if (end < text.size() && text[end] == ';') {
            ++end;
            skipBlanks();
        }
        std::size_t lineBegin = 0, lineEnd = 0;
        lineAt(text, site.call.begin, &lineBegin, &lineEnd);
        // Other code before the call on its line, or a comment after it, keeps the line. In "x = 1
        // k(1, a, 2)" the text before is not blank, so only the call's own bytes go.
        const std::string_view before = spanText(text, lineBegin, site.call.begin);
        const bool blankBefore = before.find_first_not_of(" \t") == std::string_view::npos;
        if (blankBefore && end >= lineEnd) {
            std::size_t next = text.find('\n', lineEnd);
            next = next == std::string::npos ? text.size() : next + 1;
            splice(site.file, lineBegin, next, "");
            return;
        }
        splice(site.file, site.call.begin, end, "");
    }
};

// The key calls of a track that a new key can follow: made by one call, a statement, in a file.
bool canFollow(const ShowSites& sites, const Site* site) {
    // A call that ran several times would have its new neighbour run several times too, for
    // instance inside a loop. The two arguments are a precondition of newCall, which reads args[0]
    // and args[1] without checking.
    return site && site->runs == 1 && site->call.statement && !sites.files()[site->file].path.empty() &&
           site->call.args.size() >= 2;
}

// The new call, written like `model`: its text up to the first argument, between arguments
// and after the last, with the layer argument as it is written there.
std::string newCall(const std::string& text, const Site& model, const std::string& function,
                    const float* key, std::size_t components, std::string* refusal) {
    // Copies the spacing of the model call. From "k( 1,cam, 0 )" come the opening "( ", the
    // separator ",", the layer "cam" and the closing " )", so time 2 and value 5 give "k( 2,cam,5
    // )". The separator is the one between the first two arguments and is used throughout. The
    // name written is `function`, since the model may belong to another track of the layer.
    const auto& args = model.call.args;
    std::string open = function + "(";
    std::string separator = ", ", close = ")";
    std::string layer;
    if (model.call.function == function || !args.empty()) {
        const std::string_view head = spanText(text, model.call.begin, args.front().begin);
        const std::size_t paren = head.find('(');
        if (paren != std::string_view::npos) open = function + std::string(head.substr(paren));
        if (args.size() >= 2) separator = std::string(spanText(text, args[0].end, args[1].begin));
        close = std::string(spanText(text, args.back().end, model.call.end));
    }
    layer = std::string(spanText(text, args[1].begin, args[1].end));
    std::string out = open;
    // A non-finite number only sets `refusal`; the text is still built, with a gap, and the caller
    // must drop it when `refusal` is not empty.
    auto add = [&](float v) {
        const std::string n = shortestNumber(v);
        if (n.empty()) *refusal = "a new key's number is not finite";
        out += n;
    };
    add(key[0]);
    out += separator + layer;
    for (std::size_t c = 0; c < components; ++c) {
        out += separator;
        add(key[1 + c]);
    }
    return out + close;
}

// Where a line after the one holding `offset` starts, and what goes before and after the
// new line's text there (the file's line end, the first line's indentation).
void newLine(const std::string& text, std::size_t offset, std::size_t lineOf, std::size_t* at,
             std::string* before, std::string* after) {
    // Two offsets are needed for a call spread over several lines: `offset`, its end, decides
    // where the new line goes, and `lineOf`, its start, supplies the indentation.
    std::size_t lineBegin = 0, lineEnd = 0;
    lineAt(text, offset, &lineBegin, &lineEnd);
    std::size_t firstBegin = 0;
    lineAt(text, lineOf, &firstBegin, nullptr);
    const std::string_view first = spanText(text, firstBegin, text.size());
    const std::string indent(first.substr(0, first.find_first_not_of(" \t")));
    // lineAt puts the end before "\r\n", so a carriage return at that position identifies the line
    // end in use.
    const bool crlf = lineEnd < text.size() && text[lineEnd] == '\r';
    const std::string eol = crlf ? "\r\n" : "\n";
    // If the anchor is on a last line without a newline, the line end must come before the new
    // text instead of after it; otherwise the new call would be glued to the anchor. The file then
    // still ends without a newline.
    const std::size_t newline = text.find('\n', lineEnd);
    if (newline == std::string::npos) {
        *at = text.size();
        *before = eol + indent;
        *after = "";
    } else {
        *at = newline + 1;
        *before = indent;
        *after = eol;
    }
}

}  // namespace

WriteBack planWriteBack(const ShowModel& model) {
    WriteBack result;
    const Show& show = model.show();
    if (!show.sites) {
        result.message = "the show did not record where its keys came from";
        return result;
    }
    const ShowSites& sites = *show.sites;
    Planner plan{model, sites, {}, {}, 0};
    // Origins of the keys that still exist. It must be complete before the search for deleted
    // keys, which treats a call origin absent from it as a removed key.
    std::set<std::uint32_t> live;
    for (const LayerView& layer : model.layers()) {
        for (std::uint32_t t = 0; t < layer.tracks.size(); ++t) {
            const TrackView& track = layer.tracks[t];
            if (!track.track) continue;
            // The track's last writable key call, for new keys to follow.
            const Site* last = nullptr;
            std::vector<std::size_t> added;
            for (std::size_t i = 0; i < track.track->keyCount(); ++i) {
                const std::uint32_t id = track.track->originAt(i);
                live.insert(id);
                const Origin& o = sites.origin(id);
                // Keys made in the studio have no call to edit. Their indexes are set aside until
                // the whole track is scanned, because the anchor is the last suitable call.
                if (o.maker == Origin::Studio) {
                    added.push_back(i);
                    continue;
                }
                const Site* site = o.maker == Origin::Call ? sites.site(o.site) : nullptr;
                // A call that ran more than once made several keys from one piece of text, which
                // could not hold a separate value for each of them.
                if (!site || site->runs != 1) continue;
                // Room for the time and up to four components, as a quaternion or colour key has.
                float key[5] = {};
                track.track->readKey(i, key);
                plan.keyCall(*site, key, track.components.size());
                if (canFollow(sites, site) &&
                    (!last || site->file > last->file || (site->file == last->file && site->call.begin > last->call.begin)))
                    last = site;
            }
            if (added.empty()) continue;
            // No key call of the track: one of the layer's other tracks, else its layer call.
            if (!last) {
                // Any track of the same layer will do, because newCall copies the layer argument
                // and puts in this track's own function name.
                for (const TrackView& other : layer.tracks)
                    for (std::size_t i = 0; other.track && i < other.track->keyCount(); ++i) {
                        const Origin& o = sites.origin(other.track->originAt(i));
                        const Site* site = o.maker == Origin::Call ? sites.site(o.site) : nullptr;
                        if (canFollow(sites, site) &&
                            (!last || site->file > last->file ||
                             (site->file == last->file && site->call.begin > last->call.begin)))
                            last = site;
                    }
            }
            std::string layerName;
            // The layer's own call can serve only when its result was given a name: after "cam =
            // layer(...)" a new call can pass "cam". A bare statement leaves no name to write.
            const Site* layerCall = sites.site(sites.layerSite(layer.index));
            if (!last && layerCall && layerCall->runs == 1 && layerCall->call.statement == false &&
                !layerCall->call.target.empty() && !sites.files()[layerCall->file].path.empty())
                layerName = layerCall->call.target;
            if (!last && layerName.empty()) {
                plan.refusals.push_back("a new key on " + layer.name + " " + track.name +
                                        ": no call of the script to write it after");
                continue;
            }
            // New keys in time order, each on its own line after the anchor's line.
            std::sort(added.begin(), added.end());
            // layerCall is not null here when `last` is: layerName is filled only from an existing
            // layerCall, and the check above skips the track when both are lacking.
            const Site& anchor = last ? *last : *layerCall;
            const std::string& text = sites.files()[anchor.file].text;
            std::size_t at = 0;
            std::string before, after;
            newLine(text, anchor.call.end, anchor.call.begin, &at, &before, &after);
            std::string lines;
            for (std::size_t i : added) {
                float key[5] = {};
                track.track->readKey(i, key);
                std::string refusal, call;
                if (last) {
                    call = newCall(text, anchor, track.function, key, track.components.size(), &refusal);
                } else {
                    // With no key call to imitate, the plain form is used, such as "k(2, cam, 5)".
                    call = track.function + "(" + shortestNumber(key[0]) + ", " + layerName;
                    for (std::size_t c = 0; c < track.components.size(); ++c) call += ", " + shortestNumber(key[1 + c]);
                    call += ")";
                }
                if (!refusal.empty()) {
                    plan.refusals.push_back(refusal + " (" + layer.name + " " + track.name + ")");
                    continue;
                }
                lines += before + call + after;
            }
            // All new lines of a track go in as one insertion, so they stay together; tracks
            // sharing an anchor line follow each other in planning order.
            plan.splice(anchor.file, at, at, lines);
        }
        // Intervals: the start and stop calls' times.
        for (const LayerInterval& interval : show.layers[layer.index]->intervals()) {
            // An interval's two ends come from separate calls, so each side is looked up by its
            // own origin and changes only argument 0 of that call.
            for (int side = 0; side < 2; ++side) {
                const Origin& o = sites.origin(side == 0 ? interval.startOrigin : interval.stopOrigin);
                const Site* site = o.maker == Origin::Call ? sites.site(o.site) : nullptr;
                if (!site || site->runs != 1 || sites.files()[site->file].path.empty()) continue;
                plan.number(*site, 0, side == 0 ? interval.start : interval.end, "an interval's time");
            }
        }
    }
    // Deleted keys: a key call that ran once and whose key is gone.
    for (std::uint32_t id = 1; id < sites.originCount(); ++id) {
        const Origin& o = sites.origin(id);
        if (o.maker != Origin::Call || live.count(id)) continue;
        const Site* site = sites.site(o.site);
        if (!site || site->runs != 1 || sites.files()[site->file].path.empty()) continue;
        // Only key calls: start and stop origins are never deleted.
        const std::string& f = site->call.function;
        // `live` holds only the origins of keys, so without this test a start, stop or layer call
        // would look like a deleted key and be cut from the script.
        if (f == "start" || f == "stop" || f == "layer") continue;
        plan.removeCall(*site);
    }

    // A file the show ran twice cannot take edits of both runs.
    for (const auto& [file, splices] : plan.splices)
        for (const auto& [other, more] : plan.splices)
            if (other > file && sites.files()[other].path == sites.files()[file].path)
                plan.refusals.push_back(sites.files()[file].path +
                                        " ran more than once: its keys cannot be written back");
    result.refusals = std::move(plan.refusals);
    for (auto& [file, splices] : plan.splices) {
        const std::string& text = sites.files()[file].text;
        // std::sort does not keep equal elements in order, so `order` has to break ties
        // explicitly.
        std::sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) {
            return a.begin != b.begin ? a.begin < b.begin : a.order < b.order;
        });
        std::string out;
        out.reserve(text.size() + 256);
        std::size_t at = 0;
        for (const Splice& s : splices) {
            // `at` is the first source byte not yet copied or replaced. After a splice of [10, 12)
            // one beginning at 11 overlaps and is refused, while one beginning at 12 merely
            // touches it and is accepted.
            if (s.begin < at) {
                result.refusals.push_back("two edits of one call overlap in " + sites.files()[file].path);
                continue;
            }
            out.append(text, at, s.begin - at);
            out += s.text;
            at = s.end;
        }
        // Copies what follows the last splice; the result is listed only if it differs from the
        // source.
        out.append(text, at, std::string::npos);
        if (out != text) result.files.push_back({sites.files()[file].path, std::move(out)});
    }
    result.ok = result.refusals.empty();
    // All or nothing: one refusal empties `files`, so a caller cannot write part of the edits. The
    // message quotes the first refusal, and `refusals` keeps the full list.
    if (!result.ok) {
        result.files.clear();
        result.message = "nothing written: " + result.refusals.front();
    } else {
        result.message = result.files.empty() ? "nothing to write" : "";
    }
    return result;
}

namespace {

// Binary mode keeps "\r\n" as it is, which the byte comparison in saveEdits depends on. For an
// empty file the insertion sets the fail bit of `s`, not of `in`, so it still reads as empty text.
bool readWhole(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return !in.bad();
}

// The whole text into a new file beside `path` (with the same permissions), then renamed
// over it, so that the file is never seen half written.
bool replaceFile(const std::string& path, const std::string& text, std::string& why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path temporary;
    for (int n = 0; n < 100; ++n) {
        // The temporary sits in the same directory, hence normally on the same file system, where
        // a rename can replace the target in one step.
        temporary = path + ".studio-" + std::to_string(n);
        if (!fs::exists(temporary, ec)) break;
    }
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Buffered bytes may fail only when they reach the disk, so the flush must come before the
        // test of `out`. The enclosing block closes the stream before the rename; Windows can
        // refuse to rename an open file.
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temporary, ec);
            why = "cannot write " + temporary.string();
            return false;
        }
    }
    const fs::perms perms = fs::status(path, ec).permissions();
    // Failing to copy the permissions does not stop the save: the rename sets `ec` anew, and only
    // its result is tested.
    if (!ec) fs::permissions(temporary, perms, ec);
    fs::rename(temporary, path, ec);
    if (ec) {
        fs::remove(temporary, ec);
        why = "cannot replace " + path;
        return false;
    }
    return true;
}

}  // namespace

WriteBack saveEdits(const ShowModel& model) {
    WriteBack result = planWriteBack(model);
    // An empty plan returns here with `ok` still true and the message "nothing to write".
    if (!result.ok || result.files.empty()) return result;
    // Every file as the show read it, or nothing is written.
    for (const FileEdit& edit : result.files) {
        // Splice offsets were counted in the text the show read, so on any other text they would
        // land in the wrong place. This loop finishes for every file before the next one replaces
        // the first.
        std::string now;
        const showsites::SourceFile* read = nullptr;
        for (const showsites::SourceFile& f : model.show().sites->files())
            if (f.path == edit.path) read = &f;
        if (!readWhole(edit.path, now) || !read || now != read->text) {
            result.ok = false;
            result.message = edit.path + " changed on disk since the show read it: nothing written";
            return result;
        }
    }
    for (const FileEdit& edit : result.files) {
        std::string why;
        if (!replaceFile(edit.path, edit.text, why)) {
            result.ok = false;
            result.message = why;
            return result;
        }
    }
    result.message = "written: ";
    for (std::size_t i = 0; i < result.files.size(); ++i)
        result.message += (i ? ", " : "") + result.files[i].path;
    return result;
}

}  // namespace studio
