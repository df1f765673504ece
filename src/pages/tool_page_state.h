#pragma once

#include "store/async_value.h"

#include <exception>
#include <optional>

#include <QString>

// The state of a tool page (parse, audio, transcription) apart from its input text, and the
// one transition table the three pages share:
//
// | event                           | busy  | error              | needsRecharge | result |
// | action, trimmed text empty      | -     | emptyInputText     | -             | -      |
// | call started                    | true  | none               | false         | -      |
// | call succeeded                  | false | -                  | -             | new    |
// | ApiException                    | false | its message        | code == 2     | -      |
// | any other failure               | false | the generic text   | -             | -      |
//
// A call that ends after its page went away changes nothing (the page checks first).
class ToolPageStatus {
public:
    static inline const QString emptyInputText = QStringLiteral("请先粘贴抖音分享文案");

    bool busy() const { return _busy; }
    const std::optional<QString> &error() const { return _error; }
    bool needsRecharge() const { return _needsRecharge; }

    // The action was pressed with `trimmedText`: true when a call starts; false (and the
    // empty-input message) when there is nothing to send.
    bool start(const QString &trimmedText);
    // The call failed with `failure`; `genericText` is the page's text for failures that are
    // no ApiException.
    void fail(std::exception_ptr failure, const QString &genericText);

protected:
    void _succeed() { _busy = false; }

private:
    bool _busy = false;
    std::optional<QString> _error;
    bool _needsRecharge = false;
};

template<typename Result>
class ToolPageState : public ToolPageStatus {
public:
    const std::optional<Result> &result() const { return _result; }

    void succeed(Result result) {
        _succeed();
        _result = std::move(result);
    }
    void finish(Outcome<Result> outcome, const QString &genericText) {
        if (outcome.error || !outcome.value)
            fail(outcome.error, genericText);
        else
            succeed(std::move(*outcome.value));
    }

private:
    std::optional<Result> _result;
};
