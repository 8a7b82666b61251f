#include "vexo_ui/foundation/vexo_icon.h"

#include <QCache>
#include <QPaintDevice>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace vexo {
namespace {

#define VEXO_ICON(name) ":/vexo_ui/icons/" name ".svg"

// Each Windows glyph paired with the nearest Fluent icon of the same meaning.
constexpr std::array kTable{
    VexoIconEntry{VexoIcon::close, "close", VEXO_ICON("dismiss_20_regular")},
    VexoIconEntry{VexoIcon::refresh, "refresh", VEXO_ICON("arrow_clockwise_20_regular")},
    VexoIconEntry{VexoIcon::menu, "menu", VEXO_ICON("navigation_20_regular")},
    VexoIconEntry{VexoIcon::signOut, "sign out", VEXO_ICON("sign_out_20_regular")},
    VexoIconEntry{VexoIcon::statusUnknown, "status unknown", VEXO_ICON("presence_offline_20_regular")},
    VexoIconEntry{VexoIcon::statusAvailable, "available", VEXO_ICON("presence_available_20_regular")},
    VexoIconEntry{VexoIcon::statusPostProcessing, "post-processing", VEXO_ICON("edit_20_regular")},
    VexoIconEntry{VexoIcon::statusBreak, "break", VEXO_ICON("drink_coffee_20_regular")},
    VexoIconEntry{VexoIcon::statusDoNotDisturb, "do not disturb", VEXO_ICON("presence_dnd_20_regular")},
    VexoIconEntry{VexoIcon::statusBlocked, "blocked status", VEXO_ICON("prohibited_20_regular")},
    VexoIconEntry{VexoIcon::filledCircle, "filled circle", VEXO_ICON("circle_20_filled")},
    VexoIconEntry{VexoIcon::blocked, "blocked", VEXO_ICON("presence_blocked_20_regular")},
    VexoIconEntry{VexoIcon::consultation, "consultation", VEXO_ICON("people_call_20_regular")},
    VexoIconEntry{VexoIcon::afterTransfer, "after transfer", VEXO_ICON("call_forward_20_regular")},
    VexoIconEntry{VexoIcon::incoming, "incoming", VEXO_ICON("call_inbound_20_regular")},
    VexoIconEntry{VexoIcon::external, "external", VEXO_ICON("globe_20_regular")},
    // Drawn here: a house outline of the Fluent icons' weight.
    VexoIconEntry{VexoIcon::home, "home", VEXO_ICON("home_20")},
    VexoIconEntry{VexoIcon::download, "download", VEXO_ICON("arrow_download_20_regular")},
    VexoIconEntry{VexoIcon::more, "more", VEXO_ICON("more_horizontal_20_regular")},
    VexoIconEntry{VexoIcon::copy, "copy", VEXO_ICON("copy_20_regular")},
    VexoIconEntry{VexoIcon::call, "call", VEXO_ICON("call_20_regular")},
    VexoIconEntry{VexoIcon::callFilled, "call filled", VEXO_ICON("call_20_filled")},
    VexoIconEntry{VexoIcon::chevronDown, "chevron down", VEXO_ICON("chevron_down_20_regular")},
    VexoIconEntry{VexoIcon::chevronUp, "chevron up", VEXO_ICON("chevron_up_20_regular")},
    VexoIconEntry{VexoIcon::chevronLeft, "chevron left", VEXO_ICON("chevron_left_20_regular")},
    VexoIconEntry{VexoIcon::chevronRight, "chevron right", VEXO_ICON("chevron_right_20_regular")},
    VexoIconEntry{VexoIcon::calendar, "calendar", VEXO_ICON("calendar_ltr_20_regular")},
    VexoIconEntry{VexoIcon::search, "search", VEXO_ICON("search_20_regular")},
    VexoIconEntry{VexoIcon::back, "back", VEXO_ICON("arrow_left_20_regular")},
    VexoIconEntry{VexoIcon::play, "play", VEXO_ICON("play_20_regular")},
    VexoIconEntry{VexoIcon::pause, "pause", VEXO_ICON("pause_20_regular")},
    VexoIconEntry{VexoIcon::stop, "stop", VEXO_ICON("stop_20_regular")},
    VexoIconEntry{VexoIcon::bell, "bell", VEXO_ICON("alert_20_regular")},
    VexoIconEntry{VexoIcon::deleteItem, "delete", VEXO_ICON("delete_20_regular")},
    VexoIconEntry{VexoIcon::info, "information", VEXO_ICON("info_20_regular")},
    VexoIconEntry{VexoIcon::warning, "warning", VEXO_ICON("warning_20_regular")},
    VexoIconEntry{VexoIcon::errorBadge, "error badge", VEXO_ICON("error_circle_20_regular")},
    VexoIconEntry{VexoIcon::checkMark, "check mark", VEXO_ICON("checkmark_20_regular")},
    VexoIconEntry{VexoIcon::callEnd, "call end", VEXO_ICON("call_end_20_regular")},
    VexoIconEntry{VexoIcon::dialPad, "dial pad", VEXO_ICON("dialpad_20_regular")},
    VexoIconEntry{VexoIcon::backspace, "backspace", VEXO_ICON("backspace_20_regular")},
    VexoIconEntry{VexoIcon::microphone, "microphone", VEXO_ICON("mic_20_regular")},
    VexoIconEntry{VexoIcon::microphoneOff, "microphone off", VEXO_ICON("mic_off_20_regular")},
    VexoIconEntry{VexoIcon::sos, "SOS", VEXO_ICON("alert_urgent_20_regular")},
    VexoIconEntry{VexoIcon::transfer, "transfer", VEXO_ICON("call_transfer_20_regular")},
    VexoIconEntry{VexoIcon::emptyCalls, "no calls", VEXO_ICON("phone_desktop_20_regular")},
    VexoIconEntry{VexoIcon::holdTimer, "hold timer", VEXO_ICON("timer_20_regular")},
    VexoIconEntry{VexoIcon::person, "person", VEXO_ICON("person_20_regular")},
    VexoIconEntry{VexoIcon::lock, "lock", VEXO_ICON("lock_closed_20_regular")},
    VexoIconEntry{VexoIcon::view, "view", VEXO_ICON("eye_20_regular")},
    VexoIconEntry{VexoIcon::hide, "hide", VEXO_ICON("eye_off_20_regular")},
    VexoIconEntry{VexoIcon::settings, "settings", VEXO_ICON("settings_20_regular")},
    VexoIconEntry{VexoIcon::document, "document", VEXO_ICON("document_20_regular")},
    VexoIconEntry{VexoIcon::favoriteStar, "favourite star", VEXO_ICON("star_20_regular")},
    VexoIconEntry{VexoIcon::history, "history", VEXO_ICON("history_20_regular")},
    VexoIconEntry{VexoIcon::taskList, "task list", VEXO_ICON("task_list_ltr_20_regular")},
    VexoIconEntry{VexoIcon::chart, "chart", VEXO_ICON("data_bar_vertical_20_regular")},
    VexoIconEntry{VexoIcon::dragHandle, "drag handle", VEXO_ICON("re_order_dots_vertical_20_regular")},
    VexoIconEntry{VexoIcon::importExport, "import/export", VEXO_ICON("arrow_sort_20_regular")},
    VexoIconEntry{VexoIcon::add, "add", VEXO_ICON("add_20_regular")},
    VexoIconEntry{VexoIcon::outboundCampaigns, "outbound campaigns", VEXO_ICON("call_outbound_20_regular")},
    VexoIconEntry{VexoIcon::inboundCampaigns, "inbound campaigns", VEXO_ICON("call_inbound_20_regular")},
    VexoIconEntry{VexoIcon::groupNumbers, "group numbers", VEXO_ICON("people_team_20_regular")},
    VexoIconEntry{VexoIcon::tasks, "tasks", VEXO_ICON("task_list_square_ltr_20_regular")},
    VexoIconEntry{VexoIcon::departments, "departments", VEXO_ICON("organization_20_regular")},
    VexoIconEntry{VexoIcon::callLimits, "call limits", VEXO_ICON("gauge_20_regular")},
    VexoIconEntry{VexoIcon::statusHistory, "status history", VEXO_ICON("calendar_clock_20_regular")},
};

#undef VEXO_ICON

const VexoIconEntry *find(char16_t codePoint) {
    const auto it = std::find_if(kTable.begin(), kTable.end(),
                                 [codePoint](const VexoIconEntry &e) { return e.codePoint == codePoint; });
    return it == kTable.end() ? nullptr : &*it;
}

QString cacheKey(char16_t codePoint, int size, const QColor &color, qreal ratio) {
    return QStringLiteral("%1/%2/%3/%4")
        .arg(static_cast<int>(codePoint))
        .arg(size)
        .arg(color.rgba(), 8, 16, QLatin1Char('0'))
        .arg(ratio);
}

QCache<QString, QPixmap> &cache() {
    static QCache<QString, QPixmap> pixmaps(512);
    return pixmaps;
}

}  // namespace

std::span<const VexoIconEntry> VexoIcon::table() {
    return kTable;
}

bool VexoIcon::has(char16_t codePoint) {
    return find(codePoint) != nullptr;
}

QPixmap VexoIcon::pixmap(char16_t codePoint, int size, const QColor &color, qreal devicePixelRatio) {
    const VexoIconEntry *entry = find(codePoint);
    if (entry == nullptr || size <= 0) return {};
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const QString key = cacheKey(codePoint, size, color, ratio);
    if (const QPixmap *hit = cache().object(key)) return *hit;

    const int side = static_cast<int>(std::ceil(size * ratio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(0u);  // fully transparent
    {
        QSvgRenderer renderer(QString::fromLatin1(entry->resource));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, side, side));
        // The SVG's own fill only gives the shape: its coverage takes the requested colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    auto pixmap = std::make_unique<QPixmap>(QPixmap::fromImage(image));
    pixmap->setDevicePixelRatio(ratio);
    const QPixmap result = *pixmap;
    cache().insert(key, pixmap.release());
    return result;
}

void VexoIcon::paint(QPainter &painter, const QRectF &rect, char16_t codePoint, int size,
                     const QColor &color) {
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap glyph = pixmap(codePoint, size, color, ratio);
    if (glyph.isNull()) return;
    const QPointF origin(rect.center().x() - size / 2.0, rect.center().y() - size / 2.0);
    painter.drawPixmap(QRectF(origin, QSizeF(size, size)), glyph, QRectF(glyph.rect()));
}

}  // namespace vexo
