#pragma once
// What the translator window shares with each of its tabs: the status line,
// the coordinate-system picker, the properties panel, the catalogue, the
// window's run lock and the log helper. Every tab gets one reference to the
// window's context at construction.
#include "catalogue/catalogue.h"
#include "catalogue/crspicker.h"
#include "catalogue/crspickerview.h"
#include "common/formhelpers.h"
#include "common/runner.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPointer>
#include <QString>
#include <QTextCursor>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

namespace orv {

class PropertiesPanel;

struct WorkbenchContext {
    QWidget* window = nullptr;          // the translator window (dialog owner)
    QLabel* statlab = nullptr;          // the status line of every job
    CrsTwinPicker* picker = nullptr;    // Frame1's picker
    PropertiesPanel* panel = nullptr;   // Frame10
    Catalogue catalogue;                // data.dat beside the program

    // The coordinate systems chosen in the picker right now.
    CrsSelection selection() const { return picker ? picker->selection() : CrsSelection{}; }

    // ---- run lock ----
    // A tab registers the controls that would change what a run works on
    // (add, remove, clear, start, per-row updates). While any tab runs a
    // tool, all of them are disabled and closing the window waits.
    void addRunControl(QWidget* w) { runControls_.emplace_back(w); }
    // While a run lasts, the waits between its steps also take the user's
    // input: the locked controls ignore it, and the window manager's close
    // reaches closeEvent, which defers it to the run's end. Held back, that
    // close would meet the run's closing message box and be dropped.
    void beginRun() {
        if (runDepth_++ > 0) return;
        saved_.clear();
        focus_.beforeDisabling();
        for (const QPointer<QWidget>& w : runControls_) {
            if (!w) continue;
            saved_.emplace_back(w, w->isEnabled());
            w->setEnabled(false);
        }
        focus_.afterDisabling();
        savedPump_ = eventPump();
        setEventPump([outer = savedPump_] {
            if (outer) outer();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        });
    }
    void endRun() {
        if (runDepth_ == 0 || --runDepth_ > 0) return;
        setEventPump(savedPump_);
        savedPump_ = nullptr;
        for (auto& [w, on] : saved_)
            if (w) w->setEnabled(on);
        saved_.clear();
        focus_.restore();
        if (closeDeferred_) {
            closeDeferred_ = false;
            if (closeWindow) closeWindow();
        }
    }
    bool running() const { return runDepth_ > 0; }
    // The title-bar close during a run: remembered, done when the run ends.
    void deferClose() { closeDeferred_ = true; }
    bool closeDeferred() const { return closeDeferred_; }
    std::function<void()> closeWindow; // set by the window

    // Scoped form of beginRun/endRun.
    class RunGuard {
    public:
        explicit RunGuard(WorkbenchContext& c) : c_(c) { c_.beginRun(); }
        ~RunGuard() { c_.endRun(); }
        RunGuard(const RunGuard&) = delete;
        RunGuard& operator=(const RunGuard&) = delete;
    private:
        WorkbenchContext& c_;
    };

    // ---- logs ----
    // Appends text to a tab's log and leaves the caret at the end with
    // nothing selected, so the box shows its last line, from its start.
    static void appendLog(QPlainTextEdit* log, const QString& text) {
        if (!log) return;
        QTextCursor c = log->textCursor();
        c.movePosition(QTextCursor::End);
        c.insertText(text);
        log->setTextCursor(c);
        showLastLine(log);
    }
    // Replaces a log's whole text, caret at the end.
    static void setLog(QPlainTextEdit* log, const QString& text) {
        if (!log) return;
        log->setPlainText(text);
        log->moveCursor(QTextCursor::End);
        showLastLine(log);
    }
    // Scrolls down to the caret's line but not sideways after it: a long
    // last line would otherwise cut the start of every line shown.
    static void showLastLine(QPlainTextEdit* log) {
        log->ensureCursorVisible();
        log->horizontalScrollBar()->setValue(0);
    }

    // The vector and GPS queues exclude each other: the tab that really
    // appended a row calls the other's hook (set by the window).
    std::function<void()> onVectorJobAdded;
    std::function<void()> onGpsJobAdded;

private:
    std::vector<QPointer<QWidget>> runControls_;
    std::vector<std::pair<QPointer<QWidget>, bool>> saved_;
    FocusKeeper focus_; // the control that started the run gets the focus back
    int runDepth_ = 0;
    bool closeDeferred_ = false;
    std::function<void()> savedPump_; // the pump outside the run
};

} // namespace orv
