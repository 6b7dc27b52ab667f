#pragma once
// The mark this program writes into every raster it makes beside the user's
// data under a name of its own choosing (a metadata item of the raster). A
// later run replaces such a file only when it carries the mark; a file of
// that name without it is the user's and stays untouched.
#include <QCryptographicHash>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace orv {

// True when the raster opens and carries the mark.
bool carriesOutputMark(const std::string& path);

// Writes the mark, naming the file the raster was made from; false when
// the raster cannot be opened for update.
bool markOutput(const std::string& path, const std::string& source);

// Removes a raster and its auxiliary ".aux.xml".
void removeOutput(const std::string& path);

// Makes way for an output about to be written: nothing to do when there is
// no file of that name; a marked one is removed. Returns why the way stays
// blocked (a file of the user's, or one that cannot be removed), naming the
// file; empty when the name is free. Companions are the files the tool
// writes beside the raster (its world file): they go with a marked raster,
// but one standing without it is the user's and blocks the way too.
std::string makeWayForOutput(const std::string& path, const std::vector<std::string>& companions = {});

// The mark of a KML document this program writes beside the user's data:
// an XML comment after the document's end holding a digest of every byte
// before it. The globe and KML readers pass over comments, so the document
// stays what it was; one changed since it was written no longer carries it.
class KmlMarker {
public:
    // The document's bytes, in order, as they are written.
    void add(const char* data, size_t size);
    void add(const std::string& text) { add(text.data(), text.size()); }
    // The closing line of the mark, to be written after the last byte.
    std::string mark();

private:
    QCryptographicHash hash_{QCryptographicHash::Sha256};
};

// A whole document with its mark.
std::string withKmlMark(const std::string& text);

// True when the file ends in the mark and its bytes before the mark are
// the ones the mark was made for.
bool carriesKmlMark(const std::string& path);

// Answers whether a file of the user's may be replaced by a document of
// this program: given the file, true for Yes.
using ReplaceQuestion = std::function<bool(const std::string& path)>;

// The one rule for a KML document written beside the user's data under a
// name of the program's choosing: a free name, or a document this program
// wrote (it carries the mark), may be written; any other file of that name
// is the user's, and `ask` decides (without one it stays). A folder of that
// name is left to the writing, which cannot replace it and says so.
bool mayWriteDocument(const std::string& path, const ReplaceQuestion& ask);

// Asks through the dialog seam, naming the file, with No as the default:
// caption "File already Exists", the critical icon and the Help button, as
// the program's other replace questions. A Yes stands for the rest of the
// asker's life, so that one run asks about a file once.
ReplaceQuestion askUserBeforeReplacing(QWidget* parent);

} // namespace orv
