// Compiles the shared precompiled header (see mirel_share_precompiled_header in MirelHelpers.cmake).
