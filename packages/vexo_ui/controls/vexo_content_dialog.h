#pragma once

// VexoContentDialog: the kit's modal question: a title, a content widget and two buttons, the
// second one primary. It is a QDialog painted by the kit and opened window-modal with open(), never
// exec(): a nested event loop would run the scheduler's work re-entrantly. The answer completes a
// future: true for the second button, false for the first one, for Esc and for closing the window.
// The dialog deletes itself once answered. While it is shown the window below lies behind a
// backdrop in the theme's scrim colour on the window's overlay layer, as the kit's overlay panels do.
//
//     auto *notes = new QLabel("2.4.0 → 2.5.0");
//     VexoContentDialog::ask(window, {.title = "Обновить", .content = notes,
//                                     .cancelText = "Отмена", .confirmText = "Обновить"})
//         .then([this](bool confirmed) { if (confirmed) launch(); });

#include <QDialog>
#include <QPointer>
#include <QString>

#include "platform/async/future.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QLabel;

namespace vexo {

class VexoButton;

struct VexoContentDialogStyle {
    int radius = 8;
    int borderWidth = 1;
    int padding = 24;
    int titleGap = 12;   // between the title and the content
    int buttonGap = 24;  // between the content and the buttons
    int buttonSpacing = 8;
    int minimumWidth = 360;
    int maximumWidth = 560;
};

class VexoContentDialog : public QDialog {
    Q_OBJECT
public:
    static inline const QString backdropKey = QStringLiteral("vexo-content-dialog-backdrop");

    struct Props {
        QString title = {};
        QWidget *content = nullptr;  // the dialog takes it as a child
        QString cancelText = {};     // the first button; gives false
        QString confirmText = {};    // the second, primary button; gives true
        QString key = {};
    };

    // Builds the dialog over `parent`'s window, opens it and gives the answer.
    static async::Future<bool> ask(QWidget *parent, Props props);

    VexoContentDialog(Props props, QWidget *parent);
    ~VexoContentDialog() override;
    const Props &props() const { return props_; }
    async::Future<bool> answer() const { return answer_; }

    QLabel *titleLabel() const { return title_; }
    VexoButton *cancelButton() const { return cancel_; }
    VexoButton *confirmButton() const { return confirm_; }
    // The dimmed window below while the dialog is shown; null otherwise.
    QWidget *backdrop() const { return backdrop_; }

    void done(int result) override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void applyTheme();
    void dropBackdrop();
    void settle(bool value);

    Props props_;
    VexoContentDialogStyle style_;
    VexoThemeCache theme_{this};
    QLabel *title_;
    VexoButton *cancel_;
    VexoButton *confirm_;
    QPointer<QWidget> backdrop_;
    async::Completer<bool> completer_;
    async::Future<bool> answer_;
    bool settled_ = false;
};

}  // namespace vexo
