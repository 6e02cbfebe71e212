// The platform's containers: thin aliases of the standard ones, so that they have value
// semantics (a copy never changes with its source). Maps keyed by VString order their keys by
// 16-bit code units, case-sensitively, which is VString's own ordering.
// Thread-safety: as the standard containers.
#pragma once

#include <VessaCore/VString.h>

#include <map>
#include <unordered_set>
#include <vector>

template <typename T> using VList = std::vector<T>;

template <typename K, typename V> using VMap = std::map<K, V>;

template <typename T> using VSet = std::unordered_set<T>;
