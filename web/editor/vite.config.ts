import { defineConfig } from "vite";

// The build goes where the C++ build asks (KILN_EDITOR_OUT) and is compiled into kiln. JSX is
// esbuild's own; no framework plugin is needed for a production build.
export default defineConfig({
  // Relative, so that the static build (scripts/build-web) works from any folder of a web server.
  base: "./",
  esbuild: { jsx: "automatic" },
  build: {
    outDir: process.env.KILN_EDITOR_OUT ?? "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 2000,
    reportCompressedSize: false,
    rollupOptions: {
      // React Flow marks its module "use client" for server rendering, which a page build ignores.
      onwarn(warning, warn) {
        if (warning.code !== "MODULE_LEVEL_DIRECTIVE") warn(warning);
      },
    },
  },
});
