// Windows built from in-memory text for the rename, unsaved-work and pruning tests: extra
// documents, tabs that show them, and a private folder on disk.
#pragma once

#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"

namespace files_test {

using namespace editor_app;

using app_fixture::add_document;
using app_fixture::edit;
using app_fixture::open_tab;
using app_fixture::TempFolder;
using app_fixture::text;
using app_fixture::text_of;
using app_fixture::window;

}  // namespace files_test
