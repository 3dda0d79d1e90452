/*
 * Turns volume records into tab-separated lines and back, and keeps that text on disk. Saving
 * encodes the records into a neighbouring temporary file and renames it over the real one; loading
 * reads the whole file and decodes it line by line. Texts are escaped before the separators are
 * added, so a line can be split at its tabs first and its fields unescaped afterwards; the other
 * order would cut texts that contain tabs.
 */
#include "host/audio/volume_record_file.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

namespace quorlin::host::audio {

namespace {

std::string escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string unescape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has no partner and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        // Any other escaped character stands for itself, which is also how a doubled backslash
        // becomes one.
        out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const auto tab = line.find('\t', start);
        // Without a further tab the length comes out larger than what is left, and substr stops at
        // the end of the line.
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

} // namespace

std::string VolumeRecordFile::encode(const VolumeRecords& records)
{
    std::ostringstream out;
    // Seventeen significant digits are enough to read the same double back.
    out.precision(17);
    for (const auto& [key, record] : records) {
        out << escape(key) << '\t' << escape(record.rememberedAs);
        for (double v : record.original.channels)
            out << '\t' << v;
        out << '\n';
    }
    return out.str();
}

VolumeRecords VolumeRecordFile::decode(const std::string& text)
{
    VolumeRecords records;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto fields = splitTabs(line);
        // A usable line has a key, a name and at least one volume, so at least three fields.
        if (fields.size() < 3 || fields[0].empty())
            continue;
        RecordedVolume record;
        record.rememberedAs = unescape(fields[1]);
        bool valid = true;
        for (std::size_t i = 2; i < fields.size() && valid; ++i) {
            double v = 0;
            const auto [end, error] = std::from_chars(fields[i].data(), fields[i].data() + fields[i].size(), v);
            // The whole field must be a number: "0.5x" stops at the x and rejects its line. NaN
            // fails the comparison with 0.
            valid = error == std::errc() && end == fields[i].data() + fields[i].size() && v >= 0;
            record.original.channels.push_back(v);
        }
        if (valid)
            records.emplace(unescape(fields[0]), std::move(record));
    }
    return records;
}

bool VolumeRecordFile::save(const VolumeRecords& records) const
{
    std::error_code error;
    if (records.empty()) {
        // Removing a file that is not there sets no error, so saving no records twice succeeds
        // both times.
        std::filesystem::remove(path_, error);
        return !error;
    }
    // A failure here is not checked by itself; without the folder the stream below cannot open and
    // save returns false.
    std::filesystem::create_directories(path_.parent_path(), error);
    auto temporary = path_;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << encode(records);
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(temporary, error);
            return false;
        }
    }
    // The block above has closed the stream, so a complete file is renamed; until that succeeds
    // the earlier records stay in place.
    std::filesystem::rename(temporary, path_, error);
    return !error;
}

VolumeRecords VolumeRecordFile::load() const
{
    std::ifstream in(path_, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return decode(text.str());
}

} // namespace quorlin::host::audio
