/*
 * One atomic pointer holds the installed port, and exchange swaps it in a single step.
 */
#include "static/Qsystem/QKernel/disc_port.h"

#include <atomic>

namespace {
std::atomic<QKRDiscPort*> g_port{nullptr};
}

QKRDiscPort* qkr_disc_port() { return g_port.load(); }
QKRDiscPort* qkr_set_disc_port(QKRDiscPort* port) { return g_port.exchange(port); }
