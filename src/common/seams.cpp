#include "seams.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

namespace orv {

QString programTitle() { return QStringLiteral("Orvanta Pro"); }

bool openForUser(QWidget* parent, const QString& pathOrUrl) {
    if (Opener::instance().open(pathOrUrl)) return true;
    msgBox(parent, QStringLiteral("No program could open ") + pathOrUrl);
    return false;
}

namespace {

class DesktopOpener : public Opener {
public:
    bool open(const QString& pathOrUrl) override {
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
        while (out.contains(t)) {
            int p = t.lastIndexOf(QStringLiteral(" ("));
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
        if (filterIndex && *filterIndex >= 0 && *filterIndex < shown.size()) selected = shown[*filterIndex];
        QString f = QFileDialog::getOpenFileName(parent, caption, dir, shown.join(QStringLiteral(";;")), &selected);
        if (filterIndex) *filterIndex = shown.indexOf(selected);
        return f;
    }
    QString saveFile(QWidget* parent, const QString& caption, const QString& dir, const QStringList& filters,
                     int* filterIndex) override {
        const QStringList shown = distinctFilters(filters);
        QString selected;
        if (filterIndex && *filterIndex >= 0 && *filterIndex < shown.size()) selected = shown[*filterIndex];
        QString f = QFileDialog::getSaveFileName(parent, caption, dir, shown.join(QStringLiteral(";;")), &selected);
        if (filterIndex) *filterIndex = shown.indexOf(selected);
        return f;
    }
    QString chooseFolder(QWidget* parent, const QString& caption, const QString& dir) override {
        return QFileDialog::getExistingDirectory(parent, caption, dir);
    }
    bool chooseColor(QWidget* parent, QColor& color) override {
        QColor c = QColorDialog::getColor(color, parent);
        if (!c.isValid()) return false;
        color = c;
        return true;
    }
    bool inputText(QWidget* parent, const QString& caption, const QString& prompt, QString& text) override {
        bool ok = false;
        QString t = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, text, &ok);
        if (ok) text = t;
        return ok;
    }
    MsgAnswer message(QWidget* parent, const QString& text, MsgButtons buttons) override {
        switch (buttons) {
        case MsgButtons::YesNo:
            return QMessageBox::question(parent, programTitle(), text, QMessageBox::Yes | QMessageBox::No) ==
                           QMessageBox::Yes
                       ? MsgAnswer::Yes
                       : MsgAnswer::No;
        case MsgButtons::YesNoCancel: {
            const auto b = QMessageBox::question(parent, programTitle(), text,
                                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            return b == QMessageBox::Yes ? MsgAnswer::Yes : b == QMessageBox::No ? MsgAnswer::No : MsgAnswer::Cancel;
        }
        case MsgButtons::OkCancel:
            return QMessageBox::information(parent, programTitle(), text, QMessageBox::Ok | QMessageBox::Cancel) ==
                           QMessageBox::Ok
                       ? MsgAnswer::Ok
                       : MsgAnswer::Cancel;
        case MsgButtons::Ok:
        default:
            QMessageBox::information(parent, programTitle(), text);
            return MsgAnswer::Ok;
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
Opener*& currentOpener() {
    static Opener* o = nullptr;
    return o;
}
Dialogs*& currentDialogs() {
    static Dialogs* d = nullptr;
    return d;
}

} // namespace

Opener& Opener::instance() { return currentOpener() ? *currentOpener() : desktopOpener(); }
void Opener::setInstance(Opener* opener) { currentOpener() = opener; }
Dialogs& Dialogs::instance() { return currentDialogs() ? *currentDialogs() : desktopDialogs(); }
void Dialogs::setInstance(Dialogs* dialogs) { currentDialogs() = dialogs; }

} // namespace orv
