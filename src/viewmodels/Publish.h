#pragma once

#include <type_traits>
#include <utility>

// Stores `value` in `member` of the state object `state` and announces
// `field` through its `changed` signal, also when the value is equal: the
// one way a state object's part publishes a value.
template <typename State, typename T>
void publish(State* state, T& member, std::type_identity_t<T> value, typename State::Field field)
{
    member = std::move(value);
    Q_EMIT state->changed(field);
}
