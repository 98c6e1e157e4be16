/*
 * Computes a place resource's live quantity from a stored quantity and anchor time, adding
 * regrowth lazily on each read and writing back only when something is taken. current() is the
 * shared core: quantity() returns its result as is, while take() subtracts from it and upserts the
 * new quantity together with the anchor time. A resource without a row counts as full at its
 * catalog quantity.
 */
#include "server/store/ResourceStore.h"

#include "server/store/Database.h"

#include <algorithm>
#include <stdexcept>

namespace qp::server {
namespace {

constexpr int64_t SECONDS_PER_HOUR = 3600;

} // namespace

ResourceStore::ResourceStore(Database& db)
    : m_find(db.prepare("SELECT quantity, updated_at FROM resource_stock WHERE resource_id = ?1")),
      m_save(db.prepare("INSERT INTO resource_stock (resource_id, quantity, updated_at) VALUES (?1, ?2, ?3) "
                        "ON CONFLICT (resource_id) DO UPDATE SET quantity = ?2, updated_at = ?3")) {}

ResourceStore::Stock ResourceStore::current(const ItemCatalog::Resource& resource, int64_t now) {
    m_find.reset().bind(1, resource.id);
    Stock stock{resource.quantity, now};
    if (m_find.step() == Statement::Step::Row) {
        stock = {std::max<int64_t>(0, m_find.int64(0)), m_find.int64(1)};
    }
    m_find.reset();
    // A full stock takes `now` as its anchor, so after a later take regrowth is counted only from
    // that moment.
    if (stock.quantity >= resource.quantity) {
        return {resource.quantity, now};
    }
    if (resource.regrowthPerHour <= 0 || now <= stock.at) {
        return stock;
    }
    // With 10 per hour, stock 3 at 1000 and now 1500: grown = 500 * 10 / 3600 = 1, and the anchor
    // moves to 1000 + 3600 / 10 = 1360, so the leftover 140 seconds still count towards the next
    // unit.
    const int64_t grown = (now - stock.at) * resource.regrowthPerHour / SECONDS_PER_HOUR;
    if (stock.quantity + grown >= resource.quantity) {
        return {resource.quantity, now};
    }
    // The time that the grown units took is used up; the rest counts towards the next unit.
    return {stock.quantity + grown, stock.at + grown * SECONDS_PER_HOUR / resource.regrowthPerHour};
}

int64_t ResourceStore::quantity(const ItemCatalog::Resource& resource, int64_t now) {
    return current(resource, now).quantity;
}

ResourceStore::Taken ResourceStore::take(const ItemCatalog::Resource& resource, int64_t amount, int64_t now) {
    Stock stock = current(resource, now);
    const int64_t taken = std::clamp<int64_t>(amount, 0, stock.quantity);
    if (taken == 0) {
        return {0, stock.quantity};
    }
    stock.quantity -= taken;
    if (!m_save.reset().bind(1, resource.id).bind(2, stock.quantity).bind(3, stock.at).run()) {
        throw std::runtime_error("resources: a quantity could not be stored");
    }
    m_save.reset();
    return {taken, stock.quantity};
}

} // namespace qp::server
