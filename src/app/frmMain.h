#pragma once
#include <QMainWindow>

// The main window: its controls and values are the shared state of the
// raster, vector and GPS roads.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
};
