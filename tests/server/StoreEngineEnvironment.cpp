// Registers, for the PostgreSQL run of the server tests, the check that its programs are there: without
// them every test skips, saying why.
#include <gtest/gtest.h>

#include "support/PostgresCluster.h"
#include "support/ServerProcess.h"

namespace tallyra::test {
namespace {

class StoreEngineEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (TestStoreEngine() == TestStore::Postgresql && !PostgresCluster::Available()) {
            GTEST_SKIP() << PostgresCluster::MissingMessage();
        }
    }
};

const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new StoreEngineEnvironment);

}  // namespace
}  // namespace tallyra::test
