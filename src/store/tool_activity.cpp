/*
 * Counts before emitting, so slots on `succeeded()` read the new total.
 */
#include "store/tool_activity.h"

ToolActivity::ToolActivity(QObject *parent)
    : QObject(parent) {}

void ToolActivity::recordSuccess() {
    ++m_successCount;
    emit succeeded();
}
