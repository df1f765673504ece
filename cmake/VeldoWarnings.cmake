# veldo_set_warnings(<target>): the warning set every target of ours builds with.
function(veldo_set_warnings target)
    if(MSVC)
        # /utf-8: the sources hold Chinese literals in UTF-8 without a byte order mark.
        target_compile_options(${target} PRIVATE /W4 /permissive- /utf-8)
        if(VELDO_WERROR)
            target_compile_options(${target} PRIVATE /WX)
        endif()
    else()
        target_compile_options(${target} PRIVATE
            -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
            -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough)
        if(VELDO_WERROR)
            target_compile_options(${target} PRIVATE -Werror)
        endif()
        # Optimised GCC builds report a null dereference behind `if (guard) guard->f()` on a
        # QPointer (and inside Qt's inline widget code), and GCC 12 an overlap inside
        # `"text" + std::string`: false positives, so they stay warnings there.
        if(VELDO_WERROR AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            target_compile_options(${target} PRIVATE
                $<$<NOT:$<CONFIG:Debug>>:-Wno-error=null-dereference -Wno-error=restrict>)
        endif()
    endif()
    target_compile_definitions(${target} PRIVATE
        QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING QT_USE_QSTRINGBUILDER)
endfunction()
