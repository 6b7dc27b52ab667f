#pragma once
// Test stand-ins for the desktop seams: a dialog provider that answers from
// a script and records every message, and an opener that records.
#include "common/seams.h"

#include <QStringList>
#include <deque>
#include <functional>

namespace orvtest {

class RecordingOpener : public orv::Opener {
public:
    RecordingOpener() { orv::Opener::setInstance(this); }
    ~RecordingOpener() override { orv::Opener::setInstance(nullptr); }
    bool open(const QString& p) override {
        opened << p;
        if (onOpen) onOpen(p);
        return answer;
    }
    QStringList opened;
    bool answer = true; // false: as if no program could open anything
    std::function<void(const QString&)> onOpen; // runs as each document is opened
};

class ScriptedDialogs : public orv::Dialogs {
public:
    ScriptedDialogs() { orv::Dialogs::setInstance(this); }
    ~ScriptedDialogs() override { orv::Dialogs::setInstance(nullptr); }
    using orv::Dialogs::message;

    // Answers queued by the test, taken in order; an empty queue cancels.
    struct FileAnswer {
        QString path;
        int filterIndex = -1; // -1 keeps the preselected filter
    };
    std::deque<FileAnswer> files;
    std::deque<QString> folders;
    std::deque<QColor> colors;
    std::deque<QString> texts;
    std::deque<orv::MsgAnswer> answers;

    QStringList messages;       // every message text shown
    // Every message box with its look, in order.
    struct Shown {
        QString text;
        orv::MsgButtons buttons;
        orv::MsgStyle style;
    };
    QList<Shown> shown;
    QStringList fileCaptions;   // captions of the file dialogs asked for
    QStringList lastFilters;    // filters of the last file dialog
    QList<int> startFilters;    // the filter each file dialog started on (-1: none given)
    QList<bool> saveAsksOverwrite; // per save dialog: whether it asks about an existing file itself

    QString openFile(QWidget*, const QString& caption, const QString&, const QStringList& filters,
                     int* filterIndex) override {
        return nextFile(caption, filters, filterIndex);
    }
    QString saveFile(QWidget*, const QString& caption, const QString&, const QStringList& filters,
                     int* filterIndex, bool askOverwrite) override {
        saveAsksOverwrite << askOverwrite;
        return nextFile(caption, filters, filterIndex);
    }
    QString chooseFolder(QWidget*, const QString& caption, const QString&) override {
        fileCaptions << caption;
        if (folders.empty()) return {};
        QString f = folders.front();
        folders.pop_front();
        return f;
    }
    bool chooseColor(QWidget*, QColor& c) override {
        if (colors.empty()) return false;
        c = colors.front();
        colors.pop_front();
        return true;
    }
    // Every input box asked for: its caption, prompt and offered answer.
    struct Asked {
        QString caption, prompt, offered;
    };
    QList<Asked> asked;

    bool inputText(QWidget*, const QString& caption, const QString& prompt, QString& text) override {
        messages << prompt;
        asked << Asked{caption, prompt, text};
        if (texts.empty()) return false;
        text = texts.front();
        texts.pop_front();
        return true;
    }
    orv::MsgAnswer message(QWidget*, const QString& text, orv::MsgButtons buttons,
                           const orv::MsgStyle& style) override {
        messages << text;
        shown << Shown{text, buttons, style};
        if (buttons == orv::MsgButtons::Ok) return orv::MsgAnswer::Ok;
        if (answers.empty()) return buttons == orv::MsgButtons::YesNo ? orv::MsgAnswer::No : orv::MsgAnswer::Cancel;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }

private:
    QString nextFile(const QString& caption, const QStringList& filters, int* filterIndex) {
        fileCaptions << caption;
        lastFilters = filters;
        startFilters << (filterIndex ? *filterIndex : -1);
        if (files.empty()) return {};
        FileAnswer a = files.front();
        files.pop_front();
        if (filterIndex && a.filterIndex >= 0) *filterIndex = a.filterIndex;
        return a.path;
    }
};

} // namespace orvtest
