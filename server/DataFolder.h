#pragma once

#include <filesystem>
#include <string>

// Where the server keeps everything, below one data folder.
struct DataFolder {
    std::filesystem::path root;
    std::string databaseUrl; // where the state lives; empty: the SQLite file below the root

    std::filesystem::path Database() const { return root / "quelmar.db"; }
    std::string DatabaseUrl() const { return databaseUrl.empty() ? Database().string() : databaseUrl; }
    std::filesystem::path Catalog() const { return root / "catalog"; }               // device files as a folder tree
    std::filesystem::path Manifest() const { return root / "catalog.manifest"; }     // files compared by revision
    std::filesystem::path ClientFile() const { return root / "client" / "quelmar"; } // the signed client
    std::filesystem::path ClientVersion() const { return root / "client" / "version"; }
    std::filesystem::path Manuals() const { return root / "manuals"; }
    std::filesystem::path Logs() const { return root / "logs"; } // per serial number
};
