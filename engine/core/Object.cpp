/*
 * Gives every object, copies included, a new serial and its own life token.
 */
#include "engine/core/Object.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<uint64_t> nextSerial{1};
}

Object::Object() : _serial(nextSerial++), _lifeToken(std::make_shared<char>(0)) {}

Object::Object(const Object&) : Object() {}

Object::~Object() = default;

}  // namespace engine
