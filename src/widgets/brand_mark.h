#pragma once

#include <QWidget>

// The product's mark: a rounded square on the brand gradient with a white sparkles glyph.
class BrandMark : public QWidget {
public:
    BrandMark(int side, qreal radius, int glyphSize, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    qreal m_radius;
    int m_glyphSize;
};
