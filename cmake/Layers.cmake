# Builds the engine's layers from the LAYER_<name>_FOLDERS lists of the top CMakeLists.txt.
#
# Enforcement: a layer is compiled against its own include root, build/layers/<name>/, which
# holds links to the folders of that layer and of the layers below it and to nothing else. An
# include of a higher layer's header is therefore "No such file or directory". Every header is
# also compiled on its own against its layer's root, so a header that reaches up fails as well
# (and every header stays self-contained).

set(ENGINE_LAYER_ROOT ${CMAKE_BINARY_DIR}/layers)

# The layer of a folder relative to src/ (the longest listed prefix), or "" for none.
function(engine_layer_of folder out)
    set(found "")
    set(best 0)
    foreach(layer IN LISTS ENGINE_LAYERS)
        foreach(listed IN LISTS LAYER_${layer}_FOLDERS)
            string(LENGTH "${listed}" length)
            if((folder STREQUAL listed OR folder MATCHES "^${listed}/") AND length GREATER best)
                set(found ${layer})
                set(best ${length})
            endif()
        endforeach()
    endforeach()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(engine_add_layers)
    cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
    set(excluded "")
    foreach(file IN LISTS ARG_EXCLUDE)
        list(APPEND excluded ${CMAKE_SOURCE_DIR}/${file})
    endforeach()

    # Sort every file under src/ into its layer; a folder in no layer stops the configure.
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.c
         ${CMAKE_SOURCE_DIR}/src/*.h)
    foreach(layer IN LISTS ENGINE_LAYERS)
        set(sources_${layer} "")
        set(headers_${layer} "")
    endforeach()
    foreach(file IN LISTS files)
        file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR}/src ${file})
        get_filename_component(folder ${relative} DIRECTORY)
        engine_layer_of("${folder}" layer)
        if(NOT layer)
            message(FATAL_ERROR "src/${folder} is in no layer: add the folder to one of the "
                                "LAYER_<name>_FOLDERS lists at the top of CMakeLists.txt (${relative})")
        endif()
        if(file IN_LIST excluded)
            continue()
        endif()
        if(relative MATCHES "\\.h$")
            list(APPEND headers_${layer} ${relative})
        else()
            list(APPEND sources_${layer} ${file})
        endif()
    endforeach()

    set(below "")
    set(visible "")
    foreach(layer IN LISTS ENGINE_LAYERS)
        list(APPEND visible ${LAYER_${layer}_FOLDERS})
        # The include root: links to what this layer may see (a link to a folder that does not
        # exist yet is made as well, and starts working when the folder appears).
        set(root ${ENGINE_LAYER_ROOT}/${layer})
        foreach(folder IN LISTS visible)
            get_filename_component(parent ${root}/${folder} DIRECTORY)
            file(MAKE_DIRECTORY ${parent})
            set(link_target "")
            if(IS_SYMLINK ${root}/${folder})
                file(READ_SYMLINK ${root}/${folder} link_target)
            endif()
            if(NOT link_target STREQUAL "${CMAKE_SOURCE_DIR}/src/${folder}")
                file(REMOVE ${root}/${folder})
                file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
            endif()
        endforeach()

        set(target engine_${layer})
        if(sources_${layer})
            add_library(${target} STATIC ${sources_${layer}})
            target_include_directories(${target} PRIVATE ${root})
            target_link_libraries(${target} PUBLIC runner_common ${below})
            runner_warnings(${target})
        else()
            add_library(${target} INTERFACE)
            target_link_libraries(${target} INTERFACE runner_common ${below})
        endif()

        if(headers_${layer})
            set(checks "")
            foreach(header IN LISTS headers_${layer})
                string(REGEX REPLACE "\\.h$" ".cpp" check ${ENGINE_LAYER_ROOT}/${layer}-headers/${header})
                file(CONFIGURE OUTPUT ${check} CONTENT "#include \"${header}\"\n")
                list(APPEND checks ${check})
            endforeach()
            add_library(${target}_headers OBJECT ${checks})
            target_include_directories(${target}_headers PRIVATE ${root})
            target_link_libraries(${target}_headers PRIVATE runner_common ${below})
            runner_warnings(${target}_headers)
        endif()
        set(below ${target})
    endforeach()

    # The union, for the program, the tests and the tools.
    add_library(engine INTERFACE)
    target_link_libraries(engine INTERFACE ${below})
    target_include_directories(engine INTERFACE ${CMAKE_SOURCE_DIR}/src)
endfunction()
