#pragma once
// The main window with a raster, vector or GPS file loaded through the
// dialog seam, and the style dialogs of a run answered.
#include "mainwindow_fixture.h"

#include "catalogue/formats.h"
#include "vectorkml/gpsoptions.h"
#include "vectorkml/kmloptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest/QTest>
#include <qpa/qwindowsysteminterface.h>

#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

inline QString q(const std::string& s) { return QString::fromStdString(s); }

// Answers every style dialog a run shows: sets a geometry type when none is
// chosen and presses OK (or Cancel), noting what the window allowed meanwhile.
class StyleDialogAnswerer {
public:
    explicit StyleDialogAnswerer(std::function<void(QDialog*)> onShown = {}) : onShown_(std::move(onShown)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start();
    }
    bool cancel = false;
    bool escape = false;   // leave the dialog with the Escape key
    bool closeBox = false; // or with its close box
    int shown = 0;

private:
    void answer() {
        QWidget* m = QApplication::activeModalWidget();
        if ((escape || closeBox) && (qobject_cast<kmlOptions*>(m) || qobject_cast<orv::GPSOptions*>(m))) {
            ++shown;
            if (escape) return QTest::keyClick(m, Qt::Key_Escape);
            QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(m->windowHandle());
            return;
        }
        if (auto* k = qobject_cast<kmlOptions*>(m)) {
            ++shown;
            if (onShown_) onShown_(k);
            if (cancel) return k->Command37_Click();
            if (k->Geometrytype->currentText() == "Select Type") k->Geometrytype->setCurrentText("Point");
            k->Command39_Click();
        } else if (auto* g = qobject_cast<orv::GPSOptions*>(m)) {
            ++shown;
            if (onShown_) onShown_(g);
            if (cancel) return g->Command37_Click();
            g->Command39_Click();
        }
    }
    QTimer timer_;
    std::function<void(QDialog*)> onShown_;
};

// A point layer of the given points written by ogr2ogr in the given system.
void makePoints(const std::string& path, int epsg, const std::vector<std::pair<double, double>>& pts) {
    std::string json = R"({"type":"FeatureCollection","features":[)";
    for (size_t i = 0; i < pts.size(); ++i) {
        if (i) json += ",";
        json += R"({"type":"Feature","properties":{"NAME":"p)" + std::to_string(i) +
                R"("},"geometry":{"type":"Point","coordinates":[)" + std::to_string(pts[i].first) + "," +
                std::to_string(pts[i].second) + "]}}";
    }
    json += "]}";
    const std::string src = path + ".geojson";
    orvtest::writeFile(src, json);
    ASSERT_EQ(orvtest::runProgram({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:" + std::to_string(epsg), path,
                                   src}),
              0);
    fs::remove(src);
}

// A GPX file of two waypoints, at 15.1 E 45.1 N and 15.2 E 45.2 N.
void writeWalkGpx(const std::string& path) {
    orvtest::writeFile(path, R"(<?xml version="1.0"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
<wpt lat="45.1" lon="15.1"><name>A</name></wpt>
<wpt lat="45.2" lon="15.2"><name>B</name></wpt>
</gpx>
)");
}

// The 0-based position of the GPX entry in the GPS open dialog's list.
int gpxListIndex() {
    const auto& list = orv::GpsFormatFilter();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].ext == "gpx") return static_cast<int>(i);
    return -1;
}

class Transform : public MainWindow {
protected:
    void SetUp() override {
        MainWindow::SetUp();
        w = makeWindow();
    }
    void openRaster(const std::string& path) {
        dialogs.files.push_back({q(path)});
        QTest::mouseClick(w->Command21, Qt::LeftButton);
    }
    void openVector(const std::string& path) {
        dialogs.files.push_back({q(path)});
        QTest::mouseClick(w->Command18, Qt::LeftButton);
    }
    void pickCode(const char* code) {
        w->text2l->setText(QString::fromLatin1(code));
        w->Command1_Click();
    }
    void transform() { QTest::mouseClick(w->Command25, Qt::LeftButton); }
    // Answers the vector style dialog with two classes of points: the point
    // named p0, and every other one.
    static void twoPointClasses(QDialog* d) {
        auto* k = qobject_cast<kmlOptions*>(d);
        if (!k) return;
        k->Geometrytype->setCurrentText("Point");
        k->Geometrytype_Click();
        k->Option1[1]->click();
        for (const char* where : {"\"NAME\" = 'p0'", "\"NAME\" <> 'p0'"}) {
            k->Text2->setPlainText(QString::fromLatin1(where));
            k->Combo3->setCurrentIndex(0);
            k->Command13_Click();
        }
    }
    // Makes a raster of width x height pixels at path (in degrees for EPSG
    // 4326, else in metres) and opens it.
    void openNewRaster(const std::string& path, int width, int height, int epsg) {
        if (epsg == 4326) orvtest::makeGeoTiff(path, width, height, 3, 10, 50, 0.001, 0.001, 4326);
        else orvtest::makeGeoTiff(path, width, height, 3, 500000, 5000000, 10, 10, epsg);
        openRaster(path);
    }
    // A square pixel crop window of the given side at the top left.
    void cropTopLeft(int side) {
        w->Check8->setChecked(true);
        w->Option3_0->setChecked(true);
        w->Text10->setText("0");
        w->Text8->setText("0");
        w->Text9->setText(QString::number(side));
        w->Text2->setText(QString::number(side));
        w->Command48_Click();
    }

    orvtest::TempDir tmp{"orv-transform"};
    orvtest::RecordingOpener opener;
    std::unique_ptr<frmMain> w;
};

} // namespace
