// Small glTF 2.0 documents: accessors over one embedded base64 buffer (or the binary chunk
// of a .glb file), and the rest of the document given as JSON text. Written by the importer's tests and the example generator.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

class Gltf {
public:
    // An accessor over floats ("SCALAR", "VEC2".."VEC4", "MAT4") or 16-bit indices; returns its index.
    int floats(const std::vector<float>& v, const char* type, bool minMax = false) {
        const int components = type[0] == 'S' ? 1 : type[0] == 'M' ? 16 : type[3] - '0';
        std::string extra;
        if (minMax && components == 3) extra = ",\"min\":" + bound(v, true) + ",\"max\":" + bound(v, false);
        return accessor(v.data(), v.size() * 4, 5126, v.size() / components, type, extra);
    }
    int indices(const std::vector<std::uint16_t>& v) { return shorts(v, "SCALAR"); }
    // Unsigned 16-bit values, e.g. "VEC4" joint numbers of a skin.
    int shorts(const std::vector<std::uint16_t>& v, const char* type) {
        const std::size_t components = type[0] == 'S' ? 1 : static_cast<std::size_t>(type[3] - '0');
        return accessor(v.data(), v.size() * 2, 5123, v.size() / components, type, "");
    }
    // The whole file; `body` holds the other top-level members ("nodes": [...], ...).
    std::string json(const std::string& body) const {
        return "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":" + std::to_string(data_.size()) +
               ",\"uri\":\"data:application/octet-stream;base64," + base64() + "\"}],\"bufferViews\":[" +
               join(views_) + "],\"accessors\":[" + join(accessors_) + "]," + body + "}";
    }

    // The same as a binary .glb file: the JSON chunk, then the buffer as the BIN chunk.
    std::string glb(const std::string& body) const {
        std::string text = "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":" + std::to_string(data_.size()) +
                           "}],\"bufferViews\":[" + join(views_) + "],\"accessors\":[" + join(accessors_) + "]," + body + "}";
        while (text.size() % 4) text += ' ';
        std::string bin(data_.begin(), data_.end());
        while (bin.size() % 4) bin += '\0';
        std::string out = "glTF";
        word(out, 2), word(out, static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + bin.size()));
        word(out, static_cast<std::uint32_t>(text.size())), out += "JSON", out += text;
        word(out, static_cast<std::uint32_t>(bin.size())), out += std::string("BIN\0", 4), out += bin;
        return out;
    }

private:
    static void word(std::string& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i) & 255);
    }
    int accessor(const void* p, std::size_t bytes, int componentType, std::size_t count, const char* type,
                 const std::string& extra) {
        while (data_.size() % 4) data_.push_back(0);
        const std::size_t offset = data_.size();
        data_.insert(data_.end(), static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + bytes);
        views_.push_back("{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) + ",\"byteLength\":" + std::to_string(bytes) + "}");
        accessors_.push_back("{\"bufferView\":" + std::to_string(views_.size() - 1) + ",\"componentType\":" +
                             std::to_string(componentType) + ",\"count\":" + std::to_string(count) +
                             ",\"type\":\"" + type + "\"" + extra + "}");
        return static_cast<int>(accessors_.size()) - 1;
    }
    static std::string bound(const std::vector<float>& v, bool low) {
        float b[3] = {v[0], v[1], v[2]};
        for (std::size_t i = 0; i < v.size(); ++i) b[i % 3] = low ? std::min(b[i % 3], v[i]) : std::max(b[i % 3], v[i]);
        return "[" + std::to_string(b[0]) + "," + std::to_string(b[1]) + "," + std::to_string(b[2]) + "]";
    }
    static std::string join(const std::vector<std::string>& parts) {
        std::string out;
        for (const std::string& p : parts) out += (out.empty() ? "" : ",") + p;
        return out;
    }
    std::string base64() const {
        static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        for (std::size_t i = 0; i < data_.size(); i += 3) {
            const std::uint32_t n = data_[i] << 16 | (i + 1 < data_.size() ? data_[i + 1] << 8 : 0) |
                                    (i + 2 < data_.size() ? data_[i + 2] : 0);
            out += table[n >> 18 & 63];
            out += table[n >> 12 & 63];
            out += i + 1 < data_.size() ? table[n >> 6 & 63] : '=';
            out += i + 2 < data_.size() ? table[n & 63] : '=';
        }
        return out;
    }
    std::vector<std::uint8_t> data_;
    std::vector<std::string> views_, accessors_;
};

