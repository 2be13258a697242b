// Calls to kiln serve. Every call carries this run's token (from the page's address) and this
// tab's id, so that a tab can tell its own edits from another tab's.
import { queryText, type Answer, type Call, type GraphEvent, type Transport } from "./transport";

export function serverTransport(token: string, clientId: string): Transport {
  const address = (call: Call, withToken: boolean) => {
    const query = withToken ? { ...call.query, token } : call.query;
    const text = queryText(query);
    return text ? `${call.path}?${text}` : call.path;
  };
  return {
    mode: "server",
    async send(call: Call): Promise<Answer> {
      const response = await fetch(address(call, false), {
        method: call.method,
        headers: { "X-Kiln-Token": token, "X-Kiln-Client": clientId, "Content-Type": "application/json" },
        body: call.body,
      });
      const headers: Record<string, string> = {};
      response.headers.forEach((value, name) => (headers[name.toLowerCase()] = value));
      return {
        status: response.status,
        contentType: response.headers.get("Content-Type") ?? "",
        headers,
        body: new Uint8Array(await response.arrayBuffer()),
      };
    },
    listen(graph: string, onEvent: (event: GraphEvent) => void) {
      const events = new EventSource(address({ method: "GET", path: "/api/events", query: { graph } }, true));
      events.onmessage = (e) => onEvent(JSON.parse(e.data) as GraphEvent);
      return () => events.close();
    },
    directUrl: (call: Call) => address(call, true),
  };
}
