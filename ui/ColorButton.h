#pragma once
// A push button painted in the colour it edits. A click opens the colour dialog preset to that
// colour; a different choice becomes the button's colour and is announced. Colours are COLORREF
// values (0x00BBGGRR), as the settings store them. User-interface thread only.
#include <QPushButton>
#include <cstdint>

namespace wirelisk::ui {

class ColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit ColorButton(const QString& text, QWidget* parent = nullptr);

    std::uint32_t color() const { return color_; }
    void setColor(std::uint32_t colorref);

signals:
    void colorChanged(std::uint32_t colorref);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void choose();

    std::uint32_t color_ = 0;
};

} // namespace wirelisk::ui
