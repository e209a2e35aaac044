#pragma once

#include <QEventLoop>
#include <QTimer>

#include <functional>

// Waits by running the application's own event loop, as the program does in
// exec(). QTest::qWaitFor and qWait sleep 10 ms between passes of the loop,
// which would delay every timer, network answer and frame a figure waits for.
inline bool esperarHasta(const std::function<bool()> &condicion, int limiteMs)
{
    if (condicion())
        return true;
    QEventLoop bucle;
    QTimer sondeo;
    sondeo.setTimerType(Qt::PreciseTimer);
    QObject::connect(&sondeo, &QTimer::timeout, &bucle, [&] {
        if (condicion())
            bucle.quit();
    });
    QTimer limite;
    limite.setSingleShot(true);
    limite.setTimerType(Qt::PreciseTimer);
    QObject::connect(&limite, &QTimer::timeout, &bucle, &QEventLoop::quit);
    sondeo.start(1);
    limite.start(limiteMs);
    bucle.exec();
    return condicion();
}

inline void esperar(int ms)
{
    esperarHasta([] { return false; }, ms);
}
