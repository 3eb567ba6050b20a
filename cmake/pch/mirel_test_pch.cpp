// Compiles the tests' precompiled header (see mirel_share_precompiled_header in MirelHelpers.cmake).
