// The shared precompiled headers are built as part of this otherwise empty
// library; see cmake/pch.cmake.
