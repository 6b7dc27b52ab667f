// Read-only memory-mapped files shared by path, and a bounds-checked stream
// over them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace drovik {

struct SharedView {
    std::string path;  // absolute
    int refCount = 0;
    int fd = -1;
    const unsigned char* base = nullptr;
    int64_t size = 0;
};

// The process-wide list of mapped files; two streams over the same absolute
// path share one mapping, which lives until the last of them is released.
// Acquire raises the mapping error (EFOpenError) naming the failed stage.
SharedView* AcquireView(const std::string& path);
void ReleaseView(SharedView* view);
int OpenViewCount();  // number of mappings held, for tests

class MappedStream {
public:
    explicit MappedStream(const std::string& path);
    ~MappedStream();
    MappedStream(const MappedStream&) = delete;
    MappedStream& operator=(const MappedStream&) = delete;

    const std::string& path() const { return path_; }
    int64_t size() const { return size_; }
    int64_t position() const { return pos_; }
    const unsigned char* base() const { return base_; }

    // Copies `count` bytes at the position and advances it; raises the
    // format error when they are not all inside the file.
    void Read(void* buf, int64_t count);
    // The address of `count` bytes at `offset`, checked against the file.
    const unsigned char* At(int64_t offset, int64_t count) const;
    void Seek(int64_t pos) { pos_ = pos; }
    [[noreturn]] void Corrupt() const;

    int32_t ReadBE32();
    int32_t ReadLE32();
    double ReadDouble();

private:
    std::string path_;
    SharedView* view_ = nullptr;
    const unsigned char* base_ = nullptr;
    int64_t size_ = 0;
    int64_t pos_ = 0;
};

inline int32_t LoadLE32(const unsigned char* p) {
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return static_cast<int32_t>(v);
}
inline int32_t LoadBE32(const unsigned char* p) {
    uint32_t v = uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
    return static_cast<int32_t>(v);
}
inline double LoadDouble(const unsigned char* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}

}  // namespace drovik
