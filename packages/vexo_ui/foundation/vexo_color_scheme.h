#pragma once

// The colour vocabulary of every screen: 33 named slots, one scheme per preset. Paint code reads a
// slot by name (`scheme.accent`); the gallery and the tests walk them through slotTable(), which lists
// every slot once, in the scheme's order, with the name the screens use for it.
//
//     const VexoColorScheme &scheme = VexoTheme::of(this).colorScheme();
//     painter.fillRect(rect(), scheme.surface);
//     for (const VexoColorSlot &slot : VexoColorScheme::slotTable()) qDebug() << slot.name <<
//     (scheme.*slot.member);

#include <QColor>
#include <QLatin1StringView>
#include <span>

namespace vexo {

struct VexoColorSlot;

struct VexoColorScheme {
    QColor background;
    QColor surface;
    QColor surfaceSunken;
    QColor surfaceHover;
    QColor border;
    QColor borderStrong;
    QColor divider;
    QColor textPrimary;
    QColor textSecondary;
    QColor textMuted;
    QColor textDisabled;
    QColor accent;
    QColor accentHover;
    QColor accentSoft;
    QColor onAccent;
    QColor success;
    QColor successSoft;
    QColor warning;
    QColor warningSoft;
    QColor danger;
    QColor dangerSoft;
    QColor info;
    QColor infoSoft;
    QColor violet;
    QColor violetSoft;
    QColor statusAvailable;
    QColor statusOnCall;
    QColor statusBreak;
    QColor statusDoNotDisturb;
    QColor statusPostProcessing;
    QColor statusBlocked;
    QColor statusOffline;
    QColor scrim;
    // The stripes of an outbound campaign's customers by their call status.
    QColor customerUnspecified;
    QColor customerWaiting;
    QColor customerFailed;
    QColor customerCanceled;
    QColor customerCompleted;

    // Every slot in the scheme's order.
    static std::span<const VexoColorSlot> slotTable();
    // The slot of that name, or null.
    static const VexoColorSlot *slot(QLatin1StringView name);

    static VexoColorScheme light();
    static VexoColorScheme dark();
    static VexoColorScheme softphoneDark();

    friend bool operator==(const VexoColorScheme &, const VexoColorScheme &) = default;
};

struct VexoColorSlot {
    QLatin1StringView name;
    QColor VexoColorScheme::*member;
};

}  // namespace vexo
