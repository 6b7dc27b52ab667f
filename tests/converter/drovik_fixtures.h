#pragma once
// Helpers for the converter's tests: scratch folders, running programs, and
// shapefiles built byte by byte.
#include <cstdint>
#include <string>
#include <vector>

namespace dvtest {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
bool exists(const std::string& path);
std::vector<std::string> listDir(const std::string& dir);
// Files beside a drawing that look like its temporary file: its name
// followed by "." or "~" and more.
std::vector<std::string> temporaryLeftovers(const std::string& dir, const std::string& dxfName);

struct RunResult {
    int exitCode = -1;  // -1: killed after the time limit
    std::string out, err;
};
// Runs a program without a shell in `cwd` (empty: the current folder), stdout
// and stderr captured through files (so stdout is no terminal).
RunResult run(const std::vector<std::string>& argv, const std::string& cwd = "", int timeoutSec = 60);
RunResult runDrovik(const std::vector<std::string>& args, const std::string& cwd = "");

// A program started in the background, its stdout and stderr going to files.
struct Started {
    int pid = -1;
    std::string outFile, errFile;
};
Started start(const std::vector<std::string>& argv, const std::string& cwd);
// Waits for the end (killing it after the time limit) and collects the output.
RunResult finish(const Started& s, int timeoutSec = 60);

// A program started in the background with its standard output on a pipe
// (stderr to a file). With reader false the pipe's read end is closed
// before the start: every write to standard output finds no reader.
struct PipedRun {
    int pid = -1;
    int outFd = -1;  // the read end, or -1
    std::string errFile;
    std::string out;  // what has been read from the pipe so far
};
PipedRun startPiped(const std::vector<std::string>& argv, const std::string& cwd, bool reader = true);
// Reads what the pipe holds now, waiting up to timeoutMs for more.
void readPipe(PipedRun& r, int timeoutMs);
// Reads the pipe to its end, waits for the program and collects the output.
RunResult finishPiped(PipedRun& r, int timeoutSec = 60);

// Byte builders for hand-made shapefiles.
std::string be32(int32_t v);
std::string le32(int32_t v);
std::string f64(double v);

// A main or index file header.
std::string shpHeader(int32_t shapeType, double xmin, double ymin, double xmax, double ymax,
                      int64_t fileBytes);
// A record: header (number, content length in words) and content (from the shape type on).
std::string shpRecord(int32_t number, const std::string& content);
std::string pointContent(double x, double y);
std::string polyContent(int32_t shapeType, const std::vector<int32_t>& parts,
                        const std::vector<std::pair<double, double>>& pts);

struct DbfField {
    std::string name;
    char type;
    int width, decimals;
};
std::string dbfFile(const std::vector<DbfField>& fields, const std::vector<std::vector<std::string>>& rows);

// Writes base.shp (with the right length in its header), base.shx and
// base.dbf from records.
void writeShapefile(const std::string& base, int32_t shapeType, double xmin, double ymin, double xmax,
                    double ymax, const std::vector<std::string>& records, const std::string& dbf);

}  // namespace dvtest
