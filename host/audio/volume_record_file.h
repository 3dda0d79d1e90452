#pragma once

#include <filesystem>
#include <string>

#include "host/audio/source_volume.h"

namespace quorlin::host::audio {

// The file that holds the records of turned-down streams while any exist, so that a
// run that ends without restoring (killed, crashed) is put right by the next run.
// One line per stream: key, remembered name and the original channel volumes,
// separated by tabs; tabs, line ends and backslashes inside texts are escaped.
class VolumeRecordFile {
public:
    explicit VolumeRecordFile(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& path() const { return path_; }

    // Writes the records (replacing the file as a whole), or removes the file when
    // there are none. False when the file could not be written or removed.
    bool save(const VolumeRecords& records) const;

    // The records in the file; none when it is missing or unreadable. Lines that
    // cannot be read are skipped.
    VolumeRecords load() const;

    static std::string encode(const VolumeRecords& records);
    static VolumeRecords decode(const std::string& text);

private:
    std::filesystem::path path_;
};

} // namespace quorlin::host::audio
