#pragma once

// VexoOverlayLayer: the layer of a top-level window on which flyouts, their barriers and other
// floating parts lie above the page. It is a child of the window that covers it and sits on top of
// its siblings; it paints nothing, and takes the pointer only where one of its children lies (its
// mask follows them), so the page below stays usable around a flyout without a barrier. It is shown
// only while it holds a visible child.
//
// A child that covers the whole page, as a dialog over a dimmed backdrop does, says so with
// setCoversPage(); while such a child shows, the window's theme scopes outside the layer read as not
// showing to assistive technology, and the dialog is all there is to read.
//
//     VexoOverlayLayer &layer = VexoOverlayLayer::of(anchor);   // made on first use
//     auto *flyout = new QWidget(&layer);
//     layer.bringToFront();

#include <QWidget>

namespace vexo {

class VexoOverlayLayer : public QWidget {
    Q_OBJECT
public:
    // The layer of `widget`'s top-level window, made on first use.
    static VexoOverlayLayer &of(QWidget *widget);

    // Raises the layer above the window's other children and fits it to the window again; call after
    // adding or showing a child.
    void bringToFront();

    // Marks a child of the layer as one that covers the page while it shows.
    static void setCoversPage(QWidget *child, bool covers = true);
    // Whether a child that covers the page shows now.
    bool coversPage() const { return coversPage_; }
    // Installs the accessibility of the covered page: the theme scopes call it when they are made,
    // before anything asks for their accessible interfaces.
    static void installPageAccessibility();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void childEvent(QChildEvent *event) override;
    bool event(QEvent *event) override;

private:
    explicit VexoOverlayLayer(QWidget *window);
    void refresh();

    void announceCoverage();

    bool refreshing_ = false;
    bool coversPage_ = false;
};

}  // namespace vexo
