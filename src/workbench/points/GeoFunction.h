#pragma once
// The Geographic Calculator window: course and distance between two points,
// the point reached along a course, and twelve unit conversions.
#include <QDialog>
#include <array>
#include <string>

class QLineEdit;
class QPushButton;

class GeoFunction : public QDialog {
    Q_OBJECT
public:
    explicit GeoFunction(QWidget* parent = nullptr);

    // Course panel.
    QLineEdit *InY, *InX, *OutY, *OutX, *BearingA, *Text7;
    // Destination panel.
    QLineEdit *Text3, *Text4, *Text8, *Text9, *Text6, *Text5;
    // Units panel: row i has Text1[i], COMMAND1[i], Text2[i].
    std::array<QLineEdit*, 12> Text1{};
    std::array<QLineEdit*, 12> Text2{};
    std::array<QPushButton*, 12> COMMAND1{};
    QPushButton *Command32, *Command5, *Command2, *Command3, *Command4, *Command29, *Command37;

    void Command32_Click();
    void Command5_Click();
    void Command2_Click();
    void Command3_Click();
    void Command1_Click(int index);
    void Command4_Click();
    void Command29_Click();
    void Command37_Click();

    // A number as text that fits a result box of the given width.
    static std::string fitText(double v, size_t width = 10);

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool placed_ = false;
};
