# The service address a build is configured with. A release build sends the session token to
# it on every request, so a plain http:// address is allowed there only when it is a loopback
# address (the local service); anything else must be https.

# veldo_service_address_problem(<address> <out-var>): sets <out-var> to why <address> may not
# serve a release build, or to the empty string when it may.
function(veldo_service_address_problem address out)
    set(problem "")
    string(TOLOWER "${address}" lowered)
    if(lowered MATCHES "^http://([^/?#]*)")
        set(authority "${CMAKE_MATCH_1}")
        string(REGEX REPLACE "^.*@" "" authority "${authority}") # user information
        if(authority MATCHES "^\\[([0-9a-f:.]*)\\](:[0-9]*)?$")
            set(host "${CMAKE_MATCH_1}")
        else()
            string(REGEX REPLACE ":[0-9]*$" "" host "${authority}")
        endif()
        set(loopback FALSE)
        if(host STREQUAL "localhost" OR host STREQUAL "::1" OR host STREQUAL "0:0:0:0:0:0:0:1")
            set(loopback TRUE)
        elseif(host MATCHES "^127\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
            if(CMAKE_MATCH_1 LESS 256 AND CMAKE_MATCH_2 LESS 256 AND CMAKE_MATCH_3 LESS 256)
                set(loopback TRUE)
            endif()
        endif()
        if(NOT loopback)
            string(CONCAT problem "a release build talks to its service over https; http:// "
                "is allowed only for a loopback address (the local service), not \"${address}\"")
        endif()
    endif()
    set(${out} "${problem}" PARENT_SCOPE)
endfunction()

# veldo_is_release_build(<out-var> <build types...>): TRUE when any of the build types (the
# single one, or every configuration of a multi-configuration generator) is optimised for
# release: Release, RelWithDebInfo or MinSizeRel.
function(veldo_is_release_build out)
    set(release FALSE)
    foreach(type IN LISTS ARGN)
        string(TOLOWER "${type}" type)
        if(type STREQUAL "release" OR type STREQUAL "relwithdebinfo" OR type STREQUAL "minsizerel")
            set(release TRUE)
        endif()
    endforeach()
    set(${out} ${release} PARENT_SCOPE)
endfunction()

# veldo_check_service_address(<address>): stops the configuration of a release build whose
# service address is refused.
function(veldo_check_service_address address)
    if(CMAKE_CONFIGURATION_TYPES)
        veldo_is_release_build(release ${CMAKE_CONFIGURATION_TYPES})
    else()
        veldo_is_release_build(release "${CMAKE_BUILD_TYPE}")
    endif()
    if(NOT release)
        return()
    endif()
    veldo_service_address_problem("${address}" problem)
    if(problem)
        message(FATAL_ERROR "VELDO_API_BASE: ${problem}")
    endif()
endfunction()
