/*
 * Puts the program's dialogs and its opening of files and web pages behind replaceable objects:
 * callers reach them through instance(), which gives the object set by setInstance or else the Qt
 * desktop one. Requests to openForUser are opened at once, or put in one shared list while an
 * unreleased OpensAfterRun exists. The last release opens what the list holds; a run destroyed
 * without release drops what was added since it began. The list and the run count have no lock, so
 * their use belongs on the GUI thread.
 */
#include "seams.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDir>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>

#include <utility>
#include <vector>

namespace orv {

QString programTitle() { return QStringLiteral("Orvanta Pro"); }

QString helpPagePath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ORVHelp.html"));
}

bool askStopQuestion(QWidget* parent, const QString& caption, const QString& text) {
    // No is the default button and, as the last of the YesNo answers, also what Escape gives in
    // the desktop dialog, so a stray key does not stop anything.
    const MsgStyle style{caption, MsgAnswer::No, MsgIcon::Critical, helpPagePath()};
    return Dialogs::instance().message(parent, text, MsgButtons::YesNo, style) == MsgAnswer::Yes;
}

namespace {

// The opens the runs in progress hold, in order, with their windows.
struct HeldOpens {
    int runs = 0;
    // QPointer turns null when its window is deleted while the request waits, so a late open gets
    // no parent instead of a dangling one.
    std::vector<std::pair<QPointer<QWidget>, QString>> held;
};
HeldOpens& heldOpens() {
    static HeldOpens h;
    return h;
}

bool openNow(QWidget* parent, const QString& pathOrUrl) {
    if (Opener::instance().open(pathOrUrl)) return true;
    msgBox(parent, QStringLiteral("No program could open ") + pathOrUrl);
    return false;
}

} // namespace

// While a run holds opens, true means only that the request was queued. A later failure shows as
// openNow's message box and does not reach this caller.
bool openForUser(QWidget* parent, const QString& pathOrUrl) {
    HeldOpens& h = heldOpens();
    if (h.runs == 0) return openNow(parent, pathOrUrl);
    h.held.emplace_back(parent, pathOrUrl);
    return true;
}

// first_ marks where this run's requests begin. With one request already held, an inner run gets
// first_ = 1; if it adds two and fails, the list shrinks from 3 back to 1 and the outer run's
// request stays.
OpensAfterRun::OpensAfterRun() : first_(heldOpens().held.size()) { ++heldOpens().runs; }

OpensAfterRun::~OpensAfterRun() {
    if (released_) return;
    HeldOpens& h = heldOpens();
    --h.runs;
    // The size test matters because resize would otherwise lengthen a shorter list with empty
    // entries.
    if (h.held.size() > first_) h.held.resize(first_);
}

void OpensAfterRun::release() {
    if (released_) return;
    released_ = true;
    HeldOpens& h = heldOpens();
    // An inner release leaves its requests in the list for the outer run, whose failure can still
    // drop them.
    if (--h.runs > 0) return;
    // The list is moved out before anything opens: a message box in openNow runs an event loop,
    // where new requests may arrive, and they must not change the list being walked.
    const auto opens = std::move(h.held);
    h.held.clear();
    // A local path that does not exist by now is skipped without a message; a URL goes on
    // untested.
    for (const auto& [parent, pathOrUrl] : opens)
        if (pathOrUrl.contains(QStringLiteral("://")) || QFileInfo::exists(pathOrUrl)) openNow(parent, pathOrUrl);
}

namespace {

class DesktopOpener : public Opener {
public:
    bool open(const QString& pathOrUrl) override {
        // Only "://" marks a URL. Everything else is taken as a local path, so characters such as
        // # or % in a file name are not read as URL syntax.
        QUrl url = pathOrUrl.contains(QStringLiteral("://")) ? QUrl(pathOrUrl) : QUrl::fromLocalFile(pathOrUrl);
        return QDesktopServices::openUrl(url);
    }
};

// The file dialog reports the chosen filter by its text. A text that stands
// twice in a list gets an invisible mark before its pattern group, so that
// each position of the list stays a choice of its own.
QStringList distinctFilters(const QStringList& filters) {
    QStringList out;
    for (const QString& f : filters) {
        QString t = f;
        // Repeats until the text is unique: a third "Images (*.tif)" gets two marks, since the
        // form with one is already taken.
        while (out.contains(t)) {
            int p = t.lastIndexOf(QStringLiteral(" ("));
            // A text without a pattern group gets the mark at its end.
            t.insert(p < 0 ? t.size() : p, QChar(0x200B));
        }
        out << t;
    }
    return out;
}

class DesktopDialogs : public Dialogs {
public:
    QString openFile(QWidget* parent, const QString& caption, const QString& dir, const QStringList& filters,
                     int* filterIndex) override {
        const QStringList shown = distinctFilters(filters);
        QString selected;
        // An index out of range leaves the text empty, so the dialog picks the starting filter
        // itself.
        if (filterIndex && *filterIndex >= 0 && *filterIndex < shown.size()) selected = shown[*filterIndex];
        QString f = QFileDialog::getOpenFileName(parent, caption, dir, shown.join(QStringLiteral(";;")), &selected);
        // Written back after a cancel too; a text that is not in the list gives -1.
        if (filterIndex) *filterIndex = shown.indexOf(selected);
        return f;
    }
    // With askOverwrite false the dialog accepts an existing file without a question, so the
    // caller has to deal with replacing it.
    QString saveFile(QWidget* parent, const QString& caption, const QString& dir, const QStringList& filters,
                     int* filterIndex, bool askOverwrite) override {
        const QStringList shown = distinctFilters(filters);
        QString selected;
        if (filterIndex && *filterIndex >= 0 && *filterIndex < shown.size()) selected = shown[*filterIndex];
        QString f = QFileDialog::getSaveFileName(parent, caption, dir, shown.join(QStringLiteral(";;")), &selected,
                                                 askOverwrite ? QFileDialog::Options()
                                                              : QFileDialog::DontConfirmOverwrite);
        if (filterIndex) *filterIndex = shown.indexOf(selected);
        return f;
    }
    QString chooseFolder(QWidget* parent, const QString& caption, const QString& dir) override {
        return QFileDialog::getExistingDirectory(parent, caption, dir);
    }
    bool chooseColor(QWidget* parent, QColor& color) override {
        QColor c = QColorDialog::getColor(color, parent);
        // Cancelling gives an invalid colour; the caller's colour then stays as it was.
        if (!c.isValid()) return false;
        color = c;
        return true;
    }
    bool inputText(QWidget* parent, const QString& caption, const QString& prompt, QString& text) override {
        bool ok = false;
        QString t = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, text, &ok);
        // ok tells an accepted empty text from a cancel, which leaves text unchanged.
        if (ok) text = t;
        return ok;
    }
    MsgAnswer message(QWidget* parent, const QString& text, MsgButtons buttons, const MsgStyle& style) override {
        QMessageBox box(parent);
        box.setWindowTitle(style.caption.isEmpty() ? programTitle() : style.caption);
        box.setText(text);
        const bool asks = buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel;
        switch (style.icon.value_or(asks ? MsgIcon::Question : MsgIcon::Information)) {
        case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
        case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
        }
        // The order carries meaning: the first entry is the fallback default button, the last is
        // the answer for Escape and closing.
        QList<std::pair<QMessageBox::StandardButton, MsgAnswer>> answers;
        switch (buttons) {
        case MsgButtons::YesNo: answers = {{QMessageBox::Yes, MsgAnswer::Yes}, {QMessageBox::No, MsgAnswer::No}}; break;
        case MsgButtons::YesNoCancel:
            answers = {{QMessageBox::Yes, MsgAnswer::Yes},
                       {QMessageBox::No, MsgAnswer::No},
                       {QMessageBox::Cancel, MsgAnswer::Cancel}};
            break;
        case MsgButtons::OkCancel: answers = {{QMessageBox::Ok, MsgAnswer::Ok}, {QMessageBox::Cancel, MsgAnswer::Cancel}}; break;
        // Sharing this case with default keeps answers from being empty, which front() and back()
        // below rely on.
        case MsgButtons::Ok:
        default: answers = {{QMessageBox::Ok, MsgAnswer::Ok}}; break;
        }
        QMessageBox::StandardButtons shown;
        for (const auto& a : answers) shown |= a.first;
        if (!style.helpPage.isEmpty()) shown |= QMessageBox::Help;
        box.setStandardButtons(shown);
        // A requested default counts only if the box offers it: asking for No in an Ok box leaves
        // Ok as the default.
        QMessageBox::StandardButton def = answers.front().first;
        for (const auto& a : answers)
            if (style.defaultButton && a.second == *style.defaultButton) def = a.first;
        box.setDefaultButton(def);
        // Escape and the title bar's close give the last answer (No, Cancel, or Ok).
        box.setEscapeButton(answers.back().first);
        for (;;) {
            // Back from Help, Return again answers with the default button,
            // not with the Help button that took the focus.
            box.setDefaultButton(def);
            if (QAbstractButton* b = box.button(def)) b->setFocus();
            box.exec();
            const QMessageBox::StandardButton b = box.standardButton(box.clickedButton());
            // Help is not an answer, so the box is shown again until one of the real answers is
            // chosen.
            if (b == QMessageBox::Help) {
                openForUser(&box, style.helpPage);
                continue;
            }
            for (const auto& a : answers)
                if (a.first == b) return a.second;
            return answers.back().second;
        }
    }
};

DesktopOpener& desktopOpener() {
    static DesktopOpener o;
    return o;
}
DesktopDialogs& desktopDialogs() {
    static DesktopDialogs d;
    return d;
}
// Returns a reference to the pointer so that setInstance can assign through it.
Opener*& currentOpener() {
    static Opener* o = nullptr;
    return o;
}
Dialogs*& currentDialogs() {
    static Dialogs* d = nullptr;
    return d;
}

} // namespace

// The replacement is only pointed to, not owned: it must outlive its use here, and setting nullptr
// brings the desktop object back.
Opener& Opener::instance() { return currentOpener() ? *currentOpener() : desktopOpener(); }
void Opener::setInstance(Opener* opener) { currentOpener() = opener; }
Dialogs& Dialogs::instance() { return currentDialogs() ? *currentDialogs() : desktopDialogs(); }
void Dialogs::setInstance(Dialogs* dialogs) { currentDialogs() = dialogs; }

} // namespace orv
