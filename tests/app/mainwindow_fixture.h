/*
 * Prepares the surroundings of a main window test: user settings in INI format go to a temporary
 * folder and the default catalogue is the test one until the test ends. A test builds its window
 * through the fixture, queues answers in the scripted dialogs, drives the window, then checks
 * settings and messages. The catalogue counters use their own read-only connection, apart from the
 * window.
 */
#pragma once
// The main window under test: its own settings folder, the real catalogue
// and scripted dialogs.
#include "app/frmMain.h"
#include "catalogue/catalogue.h"
#include "fakes.h"
#include "testutil.h"

#include <QSettings>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A number from the catalogue by an SQL query with bound text parameters.
inline long long catalogueCount(const std::string& sql, const std::vector<std::string>& params = {}) {
    sqlite3* db = nullptr;
    // Remains -1 if the open, the prepare or the step fails, so a failure differs from a count of
    // 0.
    long long n = -1;
    if (sqlite3_open_v2(ORV_TEST_CATALOGUE, &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            // SQLite numbers parameters from 1, so `params[0]` is bound at index 1.
            for (size_t i = 0; i < params.size(); ++i)
                sqlite3_bind_text(st, static_cast<int>(i + 1), params[i].c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int64(st, 0);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

inline long long projRowCount(const std::string&) { return catalogueCount("SELECT COUNT(*) FROM Proj"); }

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(settingsDir.path()));
        orv::Catalogue::setDefaultPath(ORV_TEST_CATALOGUE);
    }
    void TearDown() override { orv::Catalogue::setDefaultPath(""); }

    std::unique_ptr<frmMain> makeWindow() {
        auto w = std::make_unique<frmMain>();
        w->setQuitOnUnload(false);
        // A fixed width keeps the window independent of the screen the test runs on.
        w->setScreenWidthOverride(1280);
        return w;
    }
    QString setting(const char* key) {
        std::unique_ptr<QSettings> st(newProgramSettings());
        return st->value(QStringLiteral("Settings/") + QString::fromLatin1(key)).toString();
    }
    void putSetting(const char* key, const QString& v) {
        // `QSettings` writes pending changes when destroyed, so the value is stored once this
        // returns.
        std::unique_ptr<QSettings> st(newProgramSettings());
        st->setValue(QStringLiteral("Settings/") + QString::fromLatin1(key), v);
    }

    // Makes a FIFO at `fifo`, answers the next file dialog with it and runs
    // `open`: the one refusal must be the only message.
    void expectFifoRefused(const std::string& fifo, const std::function<void()>& open) {
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << fifo;
        // Cleared so that the count of 1 below covers only what `open` reports.
        dialogs.messages.clear();
        dialogs.files.push_back({QString::fromStdString(fifo)});
        open();
        const QString expected = QString::fromStdString("Cannot open file \"" + fifo + "\". Not a regular file");
        ASSERT_EQ(dialogs.messages.size(), 1) << fifo << ": " << dialogs.messages.join("|").toStdString();
        EXPECT_TRUE(dialogs.messages[0].contains(expected)) << dialogs.messages[0].toStdString();
    }

    orvtest::TempDir settingsDir{"orv-settings"};
    orvtest::ScriptedDialogs dialogs;
};
