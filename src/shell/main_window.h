#pragma once

#include <QStringView>

#include "shell/defined_window.h"

namespace quorvane::shell {

inline constexpr int HttpPort = 8180;
inline constexpr QStringView SampleFrameText = u"21 00 3B 09 00 17 04 AB CD ";

// The main window with every control and component of its definition and the handler of
// every event bound.
class MainWindow : public DefinedWindow {
    Q_OBJECT

public:
    MainWindow();
    ~MainWindow() override;

    // What the receive field's text was after the intake last appended to it: the revision of
    // the field then, and whether that text held no frame end (so only new units need a look).
    struct ReceiveScan {
        int revision = -1;
        bool clean = false;
    };
    ReceiveScan& receiveScan() { return m_receiveScan; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void bindEvents();

    ReceiveScan m_receiveScan;
};

}  // namespace quorvane::shell
