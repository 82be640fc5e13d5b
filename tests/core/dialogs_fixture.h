#pragma once
// The dialogs' controllers against the simulator (dialogs_world.h), with stand-ins for the
// dialog window and the question box.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dialogs_world.h"

namespace dialogtest {

class FakeWindow : public vedra::IDialogWindow {
 public:
  void ShowError(const std::string& gbk) override { errors.push_back(vedra::FromGbk(gbk)); }
  void CloseDialog() override { closed = true; }
  std::string LastError() const { return errors.empty() ? "" : errors.back(); }
  Strings errors;
  bool closed = false;
};

class FakeQuestion : public vedra::IQuestionBox {
 public:
  explicit FakeQuestion(bool ok) : ok_(ok) {}
  bool Ask(const std::string& text, const std::string& caption) override {
    asked.push_back(vedra::FromGbk(caption) + ":" + vedra::FromGbk(text));
    return ok_;
  }
  Strings asked;

 private:
  bool ok_;
};

// The world as a test fixture: its members under the names the tests use.
class DialogsFixture : public ::testing::Test {
 protected:
  void SetUp() override { world = std::make_unique<DialogsWorld>(); }
  void TearDown() override { world.reset(); }

  vedra::DialogServices Services() { return world->Services(); }
  std::string Group(const std::string& name) { return world->Group(name); }
  void Contact(const std::string& groupId, const std::string& number, const std::string& name) {
    world->Contact(groupId, number, name);
  }
  std::string ServerGroupId(const std::string& name) { return world->ServerGroupId(name); }
  Strings LocalGroups() { return world->LocalGroups(); }
  Strings LocalContacts() { return world->LocalContacts(); }
  Strings ServerContacts() { return world->ServerContacts(); }
  bool RefreshRequested() const { return world->RefreshRequested(); }

  std::unique_ptr<DialogsWorld> world;
};

}  // namespace dialogtest
