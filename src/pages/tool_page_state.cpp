/*
 * Takes a tool page's status into a call and, on failure, out of it with a message.
 */
#include "pages/tool_page_state.h"

#include "api/api_client.h"

bool ToolPageStatus::start(const QString &trimmedText) {
    if (trimmedText.isEmpty()) {
        _error = emptyInputText;
        return false;
    }
    _busy = true;
    _error.reset();
    _needsRecharge = false;
    return true;
}

void ToolPageStatus::fail(std::exception_ptr failure, const QString &genericText) {
    _busy = false;
    try {
        // Null when the call ended with neither error nor value; std::rethrow_exception must not
        // be given null.
        if (failure)
            std::rethrow_exception(failure);
        _error = genericText;
    } catch (const ApiException &e) {
        _error = e.message;
        _needsRecharge = e.code == EnvelopeCode::pointsShort;
    } catch (...) {
        _error = genericText;
    }
}
