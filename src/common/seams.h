#pragma once
// The two seams between the program and the desktop: the opener (documents
// and web pages go to their associated program) and the dialogs (file and
// folder choosers, colours, input boxes, message boxes). Tests install their
// own implementations so that no test waits for a modal dialog.
#include <QColor>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <optional>

class QWidget;

namespace orv {

class Opener {
public:
    virtual ~Opener() = default;
    // Opens a local file or a web address; false when nothing could open it.
    virtual bool open(const QString& pathOrUrl) = 0;

    static Opener& instance();
    // Installs another opener (tests); nullptr restores the desktop one.
    static void setInstance(Opener* opener);
};

enum class MsgButtons { Ok, YesNo, OkCancel, YesNoCancel };
enum class MsgAnswer { Ok, Yes, No, Cancel };
enum class MsgIcon { Information, Question, Warning, Critical };

// How a message box looks beyond its text and buttons. The defaults give the
// program's title, the information icon (the question icon for Yes/No boxes)
// and the first button as the one Return presses.
struct MsgStyle {
    QString caption;                       // empty: the program's title
    std::optional<MsgAnswer> defaultButton; // the button Return presses
    std::optional<MsgIcon> icon;
    QString helpPage;                      // not empty: a Help button that opens it
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Returns the chosen file, empty when cancelled. filterIndex is the
    // 0-based position of the chosen filter (in: the preselected one).
    virtual QString openFile(QWidget* parent, const QString& caption, const QString& dir,
                             const QStringList& filters, int* filterIndex) = 0;
    // askOverwrite false: the dialog does not ask about an existing file
    // itself, for callers that ask their own question.
    virtual QString saveFile(QWidget* parent, const QString& caption, const QString& dir,
                             const QStringList& filters, int* filterIndex, bool askOverwrite = true) = 0;
    virtual QString chooseFolder(QWidget* parent, const QString& caption, const QString& dir) = 0;
    // Returns false when cancelled.
    virtual bool chooseColor(QWidget* parent, QColor& color) = 0;
    virtual bool inputText(QWidget* parent, const QString& caption, const QString& prompt, QString& text) = 0;
    MsgAnswer message(QWidget* parent, const QString& text, MsgButtons buttons = MsgButtons::Ok) {
        return message(parent, text, buttons, MsgStyle{});
    }
    // A Help button, when the style has one, opens its page and leaves the
    // question standing.
    virtual MsgAnswer message(QWidget* parent, const QString& text, MsgButtons buttons, const MsgStyle& style) = 0;

    static Dialogs& instance();
    static void setInstance(Dialogs* dialogs);
};

// The program's title, used as the caption of every message box.
QString programTitle();

// The help page shipped beside the program (for MsgStyle::helpPage and Help
// buttons).
QString helpPagePath();

// Shortcut for an OK-only message box with the program's title.
inline void msgBox(QWidget* parent, const QString& text) { Dialogs::instance().message(parent, text); }

// A Yes/No question whose safe answer is No (replacing a file, renaming a
// column): the stop icon, a Help button, and No for Return. True for Yes.
bool askStopQuestion(QWidget* parent, const QString& caption, const QString& text);

// Opens a file or address for the user with the opener; when nothing can
// open it, a message names it. False then. While a run holds the opens
// (OpensAfterRun), the document is kept and opened when the run has ended.
bool openForUser(QWidget* parent, const QString& pathOrUrl);

// Held by a run while it writes: the documents its steps ask to open are
// opened only once it has kept its outputs (release), so that the program
// ending while a document is shown, or while a message says that nothing
// could open it, finds no earlier output still set aside to put back. Runs
// nest; the outermost one opens. What a run holds when it goes without
// release (it failed, its outputs were taken back) is not opened, nor is a
// document that is no longer there.
class OpensAfterRun {
public:
    OpensAfterRun();
    ~OpensAfterRun();
    OpensAfterRun(const OpensAfterRun&) = delete;
    OpensAfterRun& operator=(const OpensAfterRun&) = delete;
    void release();

private:
    size_t first_;
    bool released_ = false;
};

} // namespace orv
