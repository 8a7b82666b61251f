#pragma once

// VexoIcon draws the glyphs the kit names by the code points of the Windows symbol icon font, from
// SVGs of the Fluent UI System Icons bundled in the library's resources: the font itself is not
// ours to ship and is missing on Linux and on older Windows. Each glyph is rendered once per size,
// colour and pixel ratio into a tinted pixmap and drawn from that cache afterwards.
//
//     VexoIcon::paint(painter, rect, VexoIcon::close, 12, theme.colorScheme().textSecondary);

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <span>

class QPainter;

namespace vexo {

struct VexoIconEntry {
    char16_t codePoint;
    const char *name;  // what it shows, for the gallery
    const char *resource;
};

class VexoIcon {
public:
    static constexpr char16_t close = 0xE8BB;
    static constexpr char16_t refresh = 0xE72C;
    static constexpr char16_t menu = 0xE700;
    static constexpr char16_t signOut = 0xF3B1;
    static constexpr char16_t statusUnknown = 0xE545;
    static constexpr char16_t statusAvailable = 0xECED;
    static constexpr char16_t statusPostProcessing = 0xE9F5;
    static constexpr char16_t statusBreak = 0xF49C;
    static constexpr char16_t statusDoNotDisturb = 0xF2D9;
    static constexpr char16_t statusBlocked = 0xE8F8;
    static constexpr char16_t filledCircle = 0xEA3B;
    static constexpr char16_t blocked = 0xF737;
    static constexpr char16_t consultation = 0xE717;
    static constexpr char16_t afterTransfer = 0xED95;
    static constexpr char16_t incoming = 0xE77E;
    static constexpr char16_t external = 0xE774;
    static constexpr char16_t globe = external;
    static constexpr char16_t home = 0xE80F;
    static constexpr char16_t download = 0xE896;
    static constexpr char16_t more = 0xE712;
    static constexpr char16_t copy = 0xE8C8;
    static constexpr char16_t call = 0xE270;
    static constexpr char16_t callFilled = 0xEF4F;
    static constexpr char16_t chevronDown = 0xE70D;
    static constexpr char16_t chevronUp = 0xE70E;
    static constexpr char16_t chevronLeft = 0xE76B;
    static constexpr char16_t chevronRight = 0xE76C;
    static constexpr char16_t calendar = 0xE787;
    static constexpr char16_t search = 0xE721;
    static constexpr char16_t back = 0xE72B;
    static constexpr char16_t play = 0xE768;
    static constexpr char16_t pause = 0xE769;
    static constexpr char16_t stop = 0xE71A;
    static constexpr char16_t bell = 0xEA8F;
    static constexpr char16_t deleteItem = 0xE74D;
    static constexpr char16_t info = 0xE946;
    static constexpr char16_t warning = 0xE7BA;
    static constexpr char16_t errorBadge = 0xEA39;
    static constexpr char16_t checkMark = 0xE73E;
    static constexpr char16_t callEnd = 0xE778;
    static constexpr char16_t dialPad = 0xE75F;
    static constexpr char16_t backspace = 0xE750;
    static constexpr char16_t microphone = 0xE720;
    static constexpr char16_t microphoneOff = 0xEC54;
    static constexpr char16_t sos = 0xE814;
    static constexpr char16_t transfer = 0xE8AB;
    static constexpr char16_t emptyCalls = 0xE7F4;
    static constexpr char16_t holdTimer = 0xE916;
    static constexpr char16_t person = 0xE77B;
    static constexpr char16_t lock = 0xE72E;
    static constexpr char16_t view = 0xE890;
    static constexpr char16_t hide = 0xED1A;
    static constexpr char16_t settings = 0xE713;
    static constexpr char16_t document = 0xE8A5;
    static constexpr char16_t favoriteStar = 0xE734;
    static constexpr char16_t history = 0xE81C;
    static constexpr char16_t taskList = 0xE9D5;
    static constexpr char16_t chart = 0xE9D2;
    static constexpr char16_t dragHandle = 0xF772;
    static constexpr char16_t importExport = 0xE8B5;
    static constexpr char16_t add = 0xE710;
    // The supervisor workspace's sections.
    static constexpr char16_t outboundCampaigns = 0xEE67;
    static constexpr char16_t inboundCampaigns = 0xEE66;
    static constexpr char16_t groupNumbers = 0xF24F;
    static constexpr char16_t tasks = 0xF290;
    static constexpr char16_t departments = 0xF7E5;
    static constexpr char16_t callLimits = 0xF6ED;
    static constexpr char16_t statusHistory = 0xF6BF;

    static std::span<const VexoIconEntry> table();
    static bool has(char16_t codePoint);

    // The glyph as a square of `size` logical pixels in `color`; a null pixmap for a code point
    // outside the table.
    static QPixmap pixmap(char16_t codePoint, int size, const QColor &color, qreal devicePixelRatio);
    // Draws the glyph of `size` centred in `rect`, at the painter's device pixel ratio.
    static void paint(QPainter &painter, const QRectF &rect, char16_t codePoint, int size,
                      const QColor &color);
};

}  // namespace vexo
