# mirel_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [ENV <VAR=value...>] [LABELS <labels...>])
# Builds one QtTest executable and registers it with CTest. Every test runs offscreen with the
# software Quick backend, so no display is needed. A QML warning or error (a binding's TypeError,
# a picture that does not load, a component that does not compile) fails the test: every engine
# prints each one as a line "[Mirel] QML warning in engine ..." (or "QML error" once crash
# reporting owns them) and a QML engine of Qt's own prints "<qml file>:<line>: ...", and CTest
# fails a test whose output holds such a line (MIREL_QML_WARNING_PATTERN). A test that provokes a
# warning on purpose declares it with QTest::ignoreMessage, which keeps it out of the output.
set(MIREL_QML_WARNING_PATTERN
  "\\[Mirel\\] QML (warning|error) in engine;(qrc|file):/[^ ]*\\.qml:[0-9]+(:[0-9]+)?: ")
function(mirel_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test MirelTestSupport ${T_LIBS})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;MIREL_TEST=1;${T_ENV}"
    FAIL_REGULAR_EXPRESSION "${MIREL_QML_WARNING_PATTERN}")
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# Every target the project's lists define, in all folders.
function(mirel_project_targets out)
  set(dirs ${PROJECT_SOURCE_DIR})
  set(targets)
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(sub DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${sub})
    get_property(here DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND targets ${here})
  endwhile()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# One precompiled header (cmake/pch/mirel_pch.h: outside headers only) built once by the object
# library MirelPch and reused by every C++ target of the project, so the standard library, Qt,
# QCoro and nlohmann/json are parsed once per build instead of once per file. Called once, at the
# end of the top-level list. A file may use the header when it defines at least the macros that
# MirelPch defined: MirelPch links only Qt's core (every target does) and takes the other
# libraries' include paths alone, without the definitions that linking them would add.
function(mirel_share_precompiled_header)
  add_library(MirelPch OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch/mirel_pch.cpp)
  set_target_properties(MirelPch PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_link_libraries(MirelPch PRIVATE Qt6::Core)
  foreach(lib Qt6::Gui Qt6::Qml Qt6::Quick Qt6::Network QCoro6::Core QCoro6::Network
      nlohmann_json::nlohmann_json)
    target_include_directories(MirelPch SYSTEM PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  target_include_directories(MirelPch PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/app)
  target_precompile_headers(MirelPch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/mirel_pch.h)
  # Without its build time inside, the header is the same for ccache from one build to the next.
  target_compile_options(MirelPch PRIVATE $<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>)

  # The tests' header (cmake/pch/mirel_test_pch.h): the same, plus QtTest and the test support
  # most tests include, built with the Qt macros every test defines.
  if(TARGET MirelTestSupport)
    add_library(MirelTestPch OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch/mirel_test_pch.cpp)
    set_target_properties(MirelTestPch PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_link_libraries(MirelTestPch PRIVATE Qt6::Core)
    target_compile_definitions(MirelTestPch PRIVATE QT_GUI_LIB QT_NETWORK_LIB QT_TESTLIB_LIB)
    foreach(lib Qt6::Gui Qt6::Qml Qt6::Quick Qt6::Network Qt6::Test Qt6::HttpServer Qt6::WebSockets
        QCoro6::Core QCoro6::Network nlohmann_json::nlohmann_json)
      target_include_directories(MirelTestPch SYSTEM PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    target_include_directories(MirelTestPch PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/app
      ${PROJECT_SOURCE_DIR}/tests)
    target_precompile_headers(MirelTestPch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/mirel_test_pch.h)
    target_compile_options(MirelTestPch PRIVATE $<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>)
  endif()

  mirel_project_targets(targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    # Qt's generated helper targets (resources, type registration, QML caches) compile small
    # generated files that need none of it; the generated stubs of the speech protocol and the
    # gRPC stream library (gRPC's headers, Qt Core only) neither.
    if(t MATCHES "^Mirel(Test)?Pch$" OR t MATCHES "^MirelSpeech(Proto|Stream)$" OR t MATCHES "_(resources|qmlcache|qmltyperegistration|init)")
      continue()
    endif()
    # A target built with other code-generation flags than the rest (MIREL_OWN_PCH) compiles the
    # same header for itself: a precompiled header is valid only under the flags it was built with.
    get_target_property(own ${t} MIREL_OWN_PCH)
    if(own)
      target_precompile_headers(${t} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/mirel_pch.h)
      target_compile_options(${t} PRIVATE $<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>)
    else()
      _mirel_linked(${t} linked)
      if(TARGET MirelTestPch AND "Qt6::Test" IN_LIST linked AND "App" IN_LIST linked
          AND NOT "Qt6::Widgets" IN_LIST linked)
        target_precompile_headers(${t} REUSE_FROM MirelTestPch)
      else()
        target_precompile_headers(${t} REUSE_FROM MirelPch)
      endif()
    endif()
    # Generated files (QML byte code, resources) need none of it: loading the header would cost
    # more than it saves. Nor does the moc collection file of a target without headers of its
    # own among its sources: it is empty then (tests keep their moc output in the test file).
    get_target_property(bin ${t} BINARY_DIR)
    get_target_property(sources ${t} SOURCES)
    set(generated)
    set(headers OFF)
    foreach(src IN LISTS sources)
      if(src MATCHES "(\\.rcc/|/qrc_|_qmltyperegistrations|qmlcache)")
        list(APPEND generated ${src})
      elseif(src MATCHES "\\.h$")
        set(headers ON)
      endif()
    endforeach()
    if(NOT headers)
      list(APPEND generated ${bin}/${t}_autogen/mocs_compilation.cpp)
    endif()
    if(generated)
      set_source_files_properties(${generated} TARGET_DIRECTORY ${t}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

# Every library `target` links, directly or through the project's own libraries ($<LINK_ONLY:>
# unwrapped; Qt's and other imported targets are listed but not followed).
function(_mirel_linked target out)
  set(stack ${target})
  set(seen)
  while(stack)
    list(POP_FRONT stack t)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" t "${t}")
    if(t IN_LIST seen OR t MATCHES "^\\$<")
      continue()
    endif()
    list(APPEND seen ${t})
    if(NOT TARGET ${t})
      continue()
    endif()
    get_target_property(imported ${t} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(libs ${t} LINK_LIBRARIES)
    get_target_property(interface ${t} INTERFACE_LINK_LIBRARIES)
    foreach(l IN LISTS libs interface)
      if(l AND NOT l MATCHES "-NOTFOUND$")
        list(APPEND stack ${l})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The views' byte code: qmlcachegen writes one C++ file per QML file, each a byte array behind
# the same heavy QML header. Compiling them in batches of 40 parses that header 6 times instead
# of 240 (each file keeps its data in a namespace of its own); the library's own sources are
# compiled one by one as before. Called once, at the end of the top-level list, when Qt has added
# the generated files.
function(mirel_batch_qml_byte_code target)
  get_target_property(sources ${target} SOURCES)
  set(single)
  foreach(src IN LISTS sources)
    if(NOT src MATCHES "qmlcache")
      list(APPEND single ${src})
    endif()
  endforeach()
  set_source_files_properties(${single} TARGET_DIRECTORY ${target}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 40)
endfunction()

# moc resolves every #include it can find to learn the macros in them, and CMake hands it the
# compiler's own include folders too: most of AUTOMOC's time went on reading the standard library
# and nlohmann/json again for each header. Every AUTOMOC target runs moc through a wrapper that
# drops those folders (cmake/moc_project_headers.sh.in); moc's output is the same byte for byte.
# Called once, at the end of the top-level list.
function(mirel_moc_without_compiler_headers)
  get_target_property(MIREL_MOC Qt6::moc IMPORTED_LOCATION)
  set(patterns)
  foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    list(APPEND patterns "\"-I${dir}\"")
  endforeach()
  list(JOIN patterns "|" MIREL_MOC_SKIPPED_PATTERN)
  set(wrapper ${PROJECT_BINARY_DIR}/moc_project_headers.sh)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/moc_project_headers.sh.in ${wrapper} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  mirel_project_targets(targets)
  foreach(t IN LISTS targets)
    get_target_property(automoc ${t} AUTOMOC)
    if(automoc)
      set_target_properties(${t} PROPERTIES AUTOMOC_EXECUTABLE ${wrapper})
    endif()
  endforeach()
endfunction()
