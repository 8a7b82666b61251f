#pragma once

// VexoTimeInput: a 34 px text input for a time of day, "HH:MM". It takes digits only and places the
// colon itself (VexoTimeInputFormatter), at most five characters; Enter, or a press anywhere else,
// completes what was typed ("9" becomes "09:00"), and the press also takes the focus away.
//
//     auto *from = new VexoTimeInput({.controller = &from_, .placeholder = "С",
//                                     .semanticLabel = "Время начала"});
//     auto *to = new VexoTimeInput({.controller = &to_, .placeholder = "До",
//                                   .semanticLabel = "Время окончания", .allowEndOfDay = true});

#include <QWidget>

#include "vexo_ui/controls/vexo_text_input.h"

namespace vexo {

class VexoTimeInput : public QWidget {
    Q_OBJECT
public:
    struct Props {
        VexoTextController *controller = nullptr;  // none: the input keeps its own
        QString placeholder = {};
        QString semanticLabel = {};
        bool allowEndOfDay = false;
        QString key = {};
    };

    explicit VexoTimeInput(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    VexoTextInput *input() const { return input_; }
    VexoTextController &controller() const { return input_->controller(); }

    QSize sizeHint() const override { return input_->sizeHint(); }
    QSize minimumSizeHint() const override { return input_->minimumSizeHint(); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    VexoTextInput::Props inputProps();
    void complete();
    void completeAndLeave();

    Props props_;
    VexoTextInput *input_ = nullptr;
};

}  // namespace vexo
